#include "efd/leitor_arquivo_efd.h"

#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "base/data.h"
#include "base/texto.h"
#include "base/win1252.h"

namespace zelta {

namespace {

bool temControle(std::string_view s) {
    for (unsigned char c : s)
        if (c < 0x20 || c == 0x7F) return true;
    return false;
}

}  // namespace

std::string RegistroLido::campo(std::string_view nome) const {
    if (!layout) return {};
    const auto campos = layout->camposDaVersao(versao);
    for (size_t i = 1; i < campos.size(); ++i)
        if (nome == campos[i]->nome) return i - 1 < valores.size() ? valores[i - 1] : std::string();
    return {};
}

bool LeitorArquivoEfd::ler(const std::string& caminho) {
    std::ifstream f(caminho, std::ios::binary);
    if (!f) {
        registros_.clear();
        problemas_.clear();
        problema(0, {}, "o arquivo " + caminho + " não pôde ser lido");
        return false;
    }
    std::ostringstream ss;
    ss << f.rdbuf();
    lerConteudo(ss.str());
    return true;
}

void LeitorArquivoEfd::problema(size_t linha, std::string reg, std::string descricao) {
    problemas_.push_back({linha, std::move(reg), std::move(descricao)});
}

void LeitorArquivoEfd::lerConteudo(std::string_view bytes) {
    registros_.clear();
    problemas_.clear();
    versao_ = VERSAO_LEIAUTE_MAX;
    linhas_ = 0;
    if (bytes.empty()) {
        problema(0, {}, "arquivo vazio");
        return;
    }

    size_t inicio = 0;
    while (inicio < bytes.size()) {
        size_t fim = bytes.find('\n', inicio);
        std::string_view bruta;
        const size_t numero = ++linhas_;
        if (fim == std::string_view::npos) {
            bruta = bytes.substr(inicio);
            problema(numero, {}, "a última linha não termina em CR LF");
            inicio = bytes.size();
        } else {
            bruta = bytes.substr(inicio, fim - inicio);
            if (!bruta.empty() && bruta.back() == '\r')
                bruta.remove_suffix(1);
            else
                problema(numero, {}, "linha terminada sem CR");
            inicio = fim + 1;
        }
        if (bruta.empty()) {
            problema(numero, {}, "linha vazia");
            continue;
        }
        const std::string texto = DeWin1252(bruta);
        if (texto.size() < 2 || texto.front() != '|' || texto.back() != '|') {
            problema(numero, {}, "a linha não está entre barras verticais: " + texto.substr(0, 40));
            continue;
        }
        RegistroLido r;
        r.linha = numero;
        auto partes = Dividir(std::string_view(texto).substr(1, texto.size() - 2), '|');
        r.reg = partes.empty() ? std::string() : partes[0];
        if (!partes.empty()) r.valores.assign(partes.begin() + 1, partes.end());
        r.layout = Layout_Registro(r.reg);
        registros_.push_back(std::move(r));
    }

    if (registros_.empty() || registros_.front().reg != "0000") {
        problema(registros_.empty() ? 0 : registros_.front().linha, {}, "o arquivo não começa pelo registro 0000");
    } else {
        const auto& abertura = registros_.front();
        const int v = abertura.valores.empty() ? 0 : Versao_Leiaute(abertura.valores[0]);
        if (v)
            versao_ = v;
        else
            problema(abertura.linha, "0000", "versão do leiaute desconhecida");
    }
    for (auto& r : registros_) {
        r.versao = versao_;
        verificarLinha(r);
    }
    verificarEstrutura();
    verificarContagens();
}

void LeitorArquivoEfd::verificarLinha(const RegistroLido& r) {
    if (!r.layout) {
        problema(r.linha, r.reg, "registro desconhecido");
        return;
    }
    if (!r.layout->naVersao(versao_)) {
        problema(r.linha, r.reg, "registro inexistente no leiaute " + Codigo_Versao_Leiaute(versao_));
        return;
    }
    const auto campos = r.layout->camposDaVersao(versao_);
    if (r.valores.size() != campos.size() - 1) {
        problema(r.linha, r.reg, std::to_string(r.valores.size()) + " campos; o leiaute " +
                                     Codigo_Versao_Leiaute(versao_) + " pede " +
                                     std::to_string(campos.size() - 1));
        return;
    }
    for (size_t i = 0; i < r.valores.size(); ++i) verificarCampo(r, *campos[i + 1], r.valores[i]);
}

void LeitorArquivoEfd::verificarCampo(const RegistroLido& r, const CampoLayout& c, const std::string& v) {
    if (v.empty()) return;
    const std::string nome = c.nome;
    if (temControle(v)) {
        problema(r.linha, r.reg, nome + ": caractere de controle");
        return;
    }
    if (c.tipo == 'C') {
        const size_t n = TamanhoUtf8(v);
        if (c.exato && n != static_cast<size_t>(c.tamanho))
            problema(r.linha, r.reg, nome + ": tamanho " + std::to_string(n) + ", deve ser " + std::to_string(c.tamanho));
        else if (c.tamanho > 0 && n > static_cast<size_t>(c.tamanho))
            problema(r.linha, r.reg, nome + ": tamanho " + std::to_string(n) + ", máximo " + std::to_string(c.tamanho));
        return;
    }

    std::string_view s = v;
    if (s.front() == '-') {
        problema(r.linha, r.reg, nome + ": valor negativo " + v);
        s.remove_prefix(1);
    }
    const size_t virgula = s.find(',');
    const std::string_view parteInteira = s.substr(0, virgula);
    const std::string_view decimais = virgula == std::string_view::npos ? std::string_view() : s.substr(virgula + 1);
    const bool numerico = SoDigitos(parteInteira) &&
                          (virgula == std::string_view::npos || (SoDigitos(decimais) && c.decimais > 0));
    if (!numerico) {
        problema(r.linha, r.reg, nome + ": não numérico: " + v);
        return;
    }
    if (static_cast<int>(decimais.size()) > c.decimais && c.decimais >= 0)
        problema(r.linha, r.reg, nome + ": mais de " + std::to_string(c.decimais) + " decimais: " + v);
    if (c.exato && s.size() != static_cast<size_t>(c.tamanho))
        problema(r.linha, r.reg, nome + ": tamanho " + std::to_string(s.size()) + ", deve ser " + std::to_string(c.tamanho));
    else if (c.tamanho > 0 && s.size() > static_cast<size_t>(c.tamanho))
        problema(r.linha, r.reg, nome + ": tamanho " + std::to_string(s.size()) + ", máximo " + std::to_string(c.tamanho));
    if (c.data) {
        const auto d = Data::analisar(s);
        if (s.size() != 8 || !d || !d->valida()) problema(r.linha, r.reg, nome + ": data inválida " + v);
    }
}

void LeitorArquivoEfd::verificarEstrutura() {
    const RegistroLido* anterior = nullptr;
    for (const auto& r : registros_) {
        if (!r.layout) continue;
        if (anterior) {
            const char ba = anterior->layout->bloco(), b = r.layout->bloco();
            if (Ordem_do_Bloco(b) < Ordem_do_Bloco(ba))
                problema(r.linha, r.reg, std::string("bloco ") + b + " depois do bloco " + ba);
            if (b != ba && !anterior->layout->encerramento())
                problema(anterior->linha, anterior->reg, std::string("o bloco ") + ba + " não termina em " + ba + "990");
            if (b != ba && !r.layout->abertura())
                problema(r.linha, r.reg, std::string("o bloco ") + b + " não começa por " + b + "001");
            if (r.layout->nivel > anterior->layout->nivel + 1)
                problema(r.linha, r.reg, "nível " + std::to_string(r.layout->nivel) + " depois de um registro de nível " +
                                             std::to_string(anterior->layout->nivel));
        }
        anterior = &r;
    }
    if (registros_.empty() || registros_.back().reg != "9999")
        problema(linhas_, {}, "o arquivo não termina pelo registro 9999");
}

void LeitorArquivoEfd::verificarContagens() {
    std::map<std::string, long long> porRegistro;
    std::map<char, long long> porBloco;
    for (const auto& r : registros_) {
        ++porRegistro[r.reg];
        if (!r.reg.empty()) ++porBloco[r.reg[0]];
    }

    std::set<std::string> declarados;
    for (const auto& r : registros_) {
        if (!r.layout || r.valores.empty()) continue;
        long long n = 0;
        if (r.reg == "9900") {
            if (r.valores.size() < 2) continue;
            const std::string& alvo = r.valores[0];
            if (!declarados.insert(alvo).second) problema(r.linha, r.reg, "9900 repetido para " + alvo);
            if (LerInteiro(r.valores[1], n) && n != porRegistro[alvo])
                problema(r.linha, r.reg, alvo + ": declarados " + std::to_string(n) + ", no arquivo " +
                                             std::to_string(porRegistro[alvo]));
        } else if (r.reg == "9999") {
            if (LerInteiro(r.valores[0], n) && n != static_cast<long long>(linhas_))
                problema(r.linha, r.reg, "QTD_LIN " + std::to_string(n) + ", o arquivo tem " + std::to_string(linhas_) + " linhas");
        } else if (r.layout->encerramento()) {
            const long long real = porBloco[r.layout->bloco()];
            if (LerInteiro(r.valores[0], n) && n != real)
                problema(r.linha, r.reg, "declaradas " + std::to_string(n) + " linhas no bloco, há " + std::to_string(real));
        }
    }
    for (const auto& [reg, qtd] : porRegistro) {
        (void)qtd;
        if (!reg.empty() && !declarados.count(reg)) problema(0, reg, "registro sem 9900");
    }
}

std::vector<const RegistroLido*> LeitorArquivoEfd::doTipo(std::string_view reg) const {
    std::vector<const RegistroLido*> r;
    for (const auto& x : registros_)
        if (x.reg == reg) r.push_back(&x);
    return r;
}

const RegistroLido* LeitorArquivoEfd::primeiro(std::string_view reg) const {
    for (const auto& x : registros_)
        if (x.reg == reg) return &x;
    return nullptr;
}

size_t LeitorArquivoEfd::quantidade(std::string_view reg) const {
    size_t n = 0;
    for (const auto& x : registros_)
        if (x.reg == reg) ++n;
    return n;
}

std::string LeitorArquivoEfd::resumo() const {
    std::string s;
    for (const auto& p : problemas_) {
        s += "linha " + std::to_string(p.linha);
        if (!p.reg.empty()) s += " (" + p.reg + ")";
        s += ": " + p.descricao + "\n";
    }
    return s;
}

}  // namespace zelta
