#include "efd/escritor_registros.h"

#include <string>

#include "base/formato.h"
#include "base/texto.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

// The business system's number for an invalid procedure call: a line that does not fit its
// layout is a programming error of the block writer that built it.
constexpr int ERRO_CHAMADA_INVALIDA = 5;

int indiceBloco(char bloco) {
    switch (bloco) {
        case '0': return 0;
        case 'A': return 1;
        case 'C': return 2;
        case 'D': return 3;
        case 'F': return 4;
        case 'I': return 5;
        case 'M': return 6;
        case 'P': return 7;
        case '1': return 8;
        case '9': return 9;
        default: return -1;
    }
}

bool controle(unsigned char c) { return c < 0x20 || c == 0x7F; }

}  // namespace

std::string ValorCampo::formatar(const CampoLayout& campo) const {
    switch (tipo_) {
        case Tipo::Texto: return texto_;
        case Tipo::Valor: return Fmt_Decimal(valor_, campo.decimais < 0 ? 2 : campo.decimais);
        case Tipo::Inteiro: return campo.exato ? Fmt_Zeros(inteiro_, campo.tamanho) : std::to_string(inteiro_);
        case Tipo::Data: return Fmt_Data_Efd(data_);
    }
    return texto_;
}

std::string Fmt_Data_Efd(std::string_view texto) { return Fun_Somente_Numeros(texto); }

std::string Fmt_Data_Efd(const Data& data) { return data.vazia() ? std::string() : data.ddmmyyyy(); }

std::string Neutralizar_Campo(std::string_view valor) {
    bool precisa = false;
    for (unsigned char c : valor)
        if (c == '|' || controle(c)) { precisa = true; break; }
    if (!precisa) return std::string(valor);

    std::string r;
    r.reserve(valor.size());
    bool emControle = false;
    for (unsigned char c : valor) {
        if (c == '|') continue;
        if (controle(c)) {
            if (!emControle) r += ' ';
            emControle = true;
            continue;
        }
        emControle = false;
        r += static_cast<char>(c);
    }
    return Trim(r);
}

int Versao_Leiaute_Periodo(const Data& inicio) {
    const int mes = inicio.ano * 12 + inicio.mes;
    if (mes < 2012 * 12 + 7) return 2;
    if (mes < 2018 * 12 + 6) return 3;
    if (inicio.ano < 2019) return 4;
    if (inicio.ano == 2019) return 5;
    return 6;
}

bool EscritorEFD::abrir(const std::string& caminho) {
    if (!arquivo_.abrir(caminho, false, true)) {
        Sub_MsgErr_GravaLog("Não foi possível criar o arquivo " + caminho, "Modulo_SPED.Abrir_Arquivo");
        return false;
    }
    return true;
}

bool EscritorEFD::fechar() { return arquivo_.fechar(); }

void EscritorEFD::reiniciar() {
    tabela_.clear();
    for (long& c : contadores_) c = 0;
    contadorInvalido_ = 0;
    errosConstrucao_ = 0;
}

long EscritorEFD::Quantidade_Registros(std::string_view reg) const {
    for (size_t i = 1; i < tabela_.size(); ++i)
        if (tabela_[i].reg == reg) return tabela_[i].qtd;
    return 0;
}

long& EscritorEFD::Contador_Bloco(char bloco) {
    const int i = indiceBloco(bloco);
    return i < 0 ? contadorInvalido_ : contadores_[i];
}

void EscritorEFD::Sub_Conta_os_Registros(std::string_view reg, long& contadorBloco, bool fechamento) {
    if (reg.empty()) {
        Sub_MsgErr_GravaLog(ERRO_CHAMADA_INVALIDA, "Registro sem nome", "Modulo_SPED.Sub_Conta_os_Registros");
        return;
    }
    if (tabela_.empty()) tabela_.push_back({"9999", 0});
    // A file has a few dozen record types: a linear search costs less than a map here.
    bool achou = false;
    for (size_t i = 1; i < tabela_.size(); ++i) {
        if (tabela_[i].reg == reg) {
            ++tabela_[i].qtd;
            achou = true;
            break;
        }
    }
    if (!achou) tabela_.push_back({std::string(reg), 1});
    if (!fechamento) ++contadorBloco;
    ++tabela_[0].qtd;
}

bool EscritorEFD::erroConstrucao(const std::string& descricao, const std::string& rotina) {
    ++errosConstrucao_;
    Sub_MsgErr_GravaLog(ERRO_CHAMADA_INVALIDA, descricao, rotina);
    return false;
}

std::string EscritorEFD::Fun_Reg(std::string_view reg, const std::vector<ValorCampo>& valores,
                                 const std::string& rotinaErro) {
    const std::string rotina = rotinaErro.empty() ? "Modulo_SPED.Fun_Reg" + std::string(reg) : rotinaErro;
    const RegistroLayout* layout = Layout_Registro(reg);
    if (!layout) {
        erroConstrucao("O registro " + std::string(reg) + " não faz parte do leiaute", rotina);
        return {};
    }
    // The file's version is the COD_VER of its opening record.
    if (reg == "0000" && !valores.empty()) {
        const CampoLayout codVer = layout->campos[1];
        const int v = Versao_Leiaute(valores[0].formatar(codVer));
        if (v) versao_ = v;
    }
    if (!layout->naVersao(versao_)) {
        erroConstrucao("O registro " + std::string(reg) + " não existe no leiaute " +
                           Codigo_Versao_Leiaute(versao_), rotina);
        return {};
    }
    const auto campos = layout->camposDaVersao(versao_);
    if (valores.size() != campos.size() - 1) {
        erroConstrucao("O registro " + std::string(reg) + " recebeu " + std::to_string(valores.size()) +
                           " campos e o leiaute " + Codigo_Versao_Leiaute(versao_) + " pede " +
                           std::to_string(campos.size() - 1), rotina);
        return {};
    }

    std::string linha;
    linha.reserve(8 + valores.size() * 8);
    linha += '|';
    linha += reg;
    linha += '|';
    for (size_t i = 0; i < valores.size(); ++i) {
        linha += Neutralizar_Campo(valores[i].formatar(*campos[i + 1]));
        linha += '|';
    }

    if (reg != "9999") Sub_Conta_os_Registros(reg, Contador_Bloco(layout->bloco()), layout->encerramento());
    return linha;
}

bool EscritorEFD::Gravar_Linha(std::string_view linha) {
    if (linha.empty()) return false;
    if (!arquivo_.aberto()) {
        Sub_MsgErr_GravaLog(ERRO_CHAMADA_INVALIDA, "O arquivo de saída não está aberto",
                            "Modulo_SPED.Gravar_Linha");
        return false;
    }
    if (!arquivo_.linha(linha)) {
        Sub_MsgErr_GravaLog(61, "Não foi possível gravar no arquivo " + arquivo_.caminho(),
                            "Modulo_SPED.Gravar_Linha");
        return false;
    }
    return true;
}

bool EscritorEFD::Gravar(std::string_view reg, const std::vector<ValorCampo>& valores,
                         const std::string& rotinaErro) {
    return Gravar_Linha(Fun_Reg(reg, valores, rotinaErro));
}

bool EscritorEFD::Gravar_Abertura(char bloco, bool temDados, const std::string& rotinaErro) {
    return Gravar(std::string(1, bloco) + "001", {temDados ? "0" : "1"}, rotinaErro);
}

bool EscritorEFD::Gravar_Encerramento(char bloco, const std::string& rotinaErro) {
    // + 1: the closing line itself, which its block counter does not count.
    return Gravar(std::string(1, bloco) + "990", {Contador_Bloco(bloco) + 1}, rotinaErro);
}

std::string EscritorEFD::Fun_Reg9001(std::string_view indMov) {
    return Fun_Reg("9001", {indMov}, "mod_Bloco_9.Fun_Reg9001");
}

std::string EscritorEFD::Fun_Reg9900(std::string_view regBlc, long qtd) {
    return Fun_Reg("9900", {regBlc, qtd}, "mod_Bloco_9.Fun_Reg9900");
}

std::string EscritorEFD::Fun_Reg9990(long qtdLin9) {
    return Fun_Reg("9990", {qtdLin9}, "mod_Bloco_9.Fun_Reg9990");
}

std::string EscritorEFD::Fun_Reg9999(long qtdLin) {
    return Fun_Reg("9999", {qtdLin}, "Module_EFD_PIS_COFINS.Fun_Reg9999");
}

void EscritorEFD::log(const std::string& texto, bool quebra) {
    if (registrarMensagem) registrarMensagem(texto, quebra);
}

bool EscritorEFD::Fun_Bloco_9() {
    Iniciar_Bloco('9');
    log(Data::agora().formatar("hh:nn:ss") + " Gerando o Bloco 9...", false);

    bool ok = Gravar_Linha(Fun_Reg9001("0"));
    // The 9900 lines written here must not extend the walk: its end is fixed before it starts.
    const size_t n = tabela_.size();
    for (size_t i = 1; ok && i < n; ++i) {
        const std::string reg = tabela_[i].reg;
        const long qtd = tabela_[i].qtd;
        ok = Gravar_Linha(Fun_Reg9900(reg, qtd));
    }
    ok = ok && Gravar_Linha(Fun_Reg9900("9990", 1));
    ok = ok && Gravar_Linha(Fun_Reg9900("9999", 1));
    // + 1: this 9900 line itself.
    ok = ok && Gravar_Linha(Fun_Reg9900("9900", Quantidade_Registros("9900") + 1));
    // + 2: 9990 (counted with the closing flag) and 9999.
    ok = ok && Gravar_Linha(Fun_Reg9990(Contador_Bloco('9') + 2));
    // + 1: 9999 itself, which is not counted.
    ok = ok && Gravar_Linha(Fun_Reg9999((tabela_.empty() ? 0 : tabela_[0].qtd) + 1));
    if (!ok) {
        Sub_MsgErr_GravaLog(ERRO_CHAMADA_INVALIDA, "O bloco 9 não foi gravado completamente",
                            "mod_Bloco_9.Fun_Bloco_9");
        fechar();
        return false;
    }
    log("OK!", true);
    return true;
}

}  // namespace zelta
