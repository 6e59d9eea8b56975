#include "registers/tabela_cfop.h"

#include <fstream>
#include <mutex>
#include <set>

#include "base/diretorio_dados.h"
#include "base/interacao.h"
#include "base/texto.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {
EscolhaCFOP* escolhaSessao = nullptr;
EscolhaCFOP& escolha() {
    if (escolhaSessao) return *escolhaSessao;
    static EscolhaCFOP padrao;
    return padrao;
}
bool digito(char c) { return c >= '0' && c <= '9'; }
}  // namespace

void definirEscolhaCFOP(EscolhaCFOP f) { escolha() = std::move(f); }
void definirEscolhaCFOPSessao(EscolhaCFOP* lugar) { escolhaSessao = lugar; }

TabelaCFOP::TabelaCFOP(const std::string& arquivo) {
    std::ifstream f(arquivo);
    if (!f) return;
    existe_ = true;
    std::string linha;
    bool primeira = true;
    while (std::getline(f, linha)) {
        if (!linha.empty() && linha.back() == '\r') linha.pop_back();
        auto campos = Dividir(linha, ';');
        if (primeira) {
            primeira = false;
            if (!campos.empty() && IguaisSemCaixa(Trim(campos[0]), "CFOP")) continue;   // heading
        }
        if (campos.size() < 3) continue;
        linhas_.push_back({Fun_Somente_Numeros(campos[0]), Maiusculas(Trim(campos[1])), Trim(campos[2])});
    }
}

const TabelaCFOP& TabelaCFOP::instancia() {
    static const TabelaCFOP t(diretorioDados() + "cfops.csv");
    return t;
}

const LinhaCFOP* TabelaCFOP::buscar(const std::string& cfop) const {
    std::string d = Fun_Somente_Numeros(cfop);
    for (const auto& l : linhas_)
        if (l.cfop == d) return &l;
    return nullptr;
}

bool TabelaCFOP::contem(const std::string& cfop, const std::string& tipo) const {
    std::string d = Fun_Somente_Numeros(cfop);
    if (d.empty()) return false;
    for (const auto& l : linhas_)
        if (l.cfop == d && (tipo == "T" || l.tipo == tipo)) return true;
    return false;
}

std::string FormatarCFOP(const std::string& cfop) {
    std::string d = Fun_Somente_Numeros(cfop);
    if (d.size() < 2) return d;
    return d.substr(0, 1) + "." + d.substr(1);
}

std::optional<std::string> DigitarCFOP(const std::string& atual, char tecla) {
    const bool temPonto = atual.find('.') != std::string::npos;
    if (tecla == '.') {
        if (temPonto) return std::nullopt;
        if (atual.size() == 1 && digito(atual[0])) return atual + ".";
        if (atual.size() == 4 && Fun_Somente_Numeros(atual) == atual) return FormatarCFOP(atual);
        return std::nullopt;
    }
    if (!digito(tecla)) return std::nullopt;
    if (atual.size() >= 5) return std::nullopt;
    if (atual.empty()) return std::string(1, tecla) + ".";
    if (!temPonto && atual.size() >= 4) return std::nullopt;
    return atual + tecla;
}

bool Func_Valida_CFOP(std::string& cfop, const std::string& tipo, bool perguntar, const std::string& filtro,
                      const TabelaCFOP& tabela) {
    try {
        if (!tabela.existe()) return true;
        if (tabela.contem(cfop, tipo)) return true;
        if (!perguntar) return false;
        if (!Trim(cfop).empty()) ui().mensagem("O campo CFOP não é valido.", Icone::Informacao);
        if (!escolha()) return false;
        std::string escolhido = escolha()(filtro);
        if (escolhido.empty()) return false;
        cfop = FormatarCFOP(escolhido);
        return true;
    } catch (const std::exception& e) {
        Sub_MsgErr_GravaLog(e.what(), "mod_Rotinas.Func_Valida_CFOP");
        return false;
    }
}

bool Func_Valida_CFOP(std::string& cfop, const std::string& tipo, bool perguntar, const std::string& filtro) {
    return Func_Valida_CFOP(cfop, tipo, perguntar, filtro, TabelaCFOP::instancia());
}

std::vector<NoCFOP> ArvoreCFOP(const TabelaCFOP& tabela, const std::string& filtro) {
    std::vector<NoCFOP> raiz;
    std::set<std::string> vistos;
    const std::string f = Trim(filtro).substr(0, Trim(filtro).empty() ? 0 : 1);
    for (const auto& l : tabela.linhas()) {
        if (!f.empty() && !ComecaCom(l.cfop, f)) continue;
        if (l.cfop.empty() || !vistos.insert(l.cfop).second) continue;
        NoCFOP no{l.cfop, l.tipo, FormatarCFOP(l.cfop) + " - " + l.descricao, {}};
        if (l.tipo == "G") {
            raiz.push_back(std::move(no));
        } else if (l.tipo == "S") {
            if (raiz.empty()) continue;
            raiz.back().filhos.push_back(std::move(no));
        } else if (l.tipo == "I") {
            if (raiz.empty() || raiz.back().filhos.empty()) continue;
            raiz.back().filhos.back().filhos.push_back(std::move(no));
        }
    }
    return raiz;
}

}  // namespace zelta
