#include "checks/criticas_dados.h"

#include <map>
#include <set>
#include <vector>

#include "base/formato.h"
#include "base/numeros_documentos.h"
#include "base/texto.h"
#include "checks/itens_periodo.h"
#include "checks/passos_documentos.h"
#include "checks/relatorio_validacao.h"
#include "db/camada_basedados.h"
#include "efd/blocks/bloco_c_resumos.h"

namespace zelta {

namespace {

const char* const CRLF = CRLF_RELATORIO;

bool vazio(const Valor& v) { return v.nulo() || Trim(v.texto()).empty(); }

std::string entreAspas(const std::string& s) {
    return "\"" + (s.size() > 60 ? EsquerdaUtf8(s, 60) + "..." : s) + "\"";
}

bool negativo(const Valor& v) { return !v.nulo() && v.real() < 0; }

std::string cabecalhoNota(const Valor& numero, const Valor& serie, const std::string& dia, const Valor& link) {
    std::string r = " Nº Nota: " + numero.texto();
    if (!vazio(serie)) r += "   Série: " + Trim(serie.texto());
    if (!dia.empty()) r += "   Data: " + dia;
    return r + "   (Link " + link.texto() + ")" + CRLF;
}

std::string item(const std::string& texto) { return "   - " + texto + CRLF; }

std::string diaTexto(const Valor& v) {
    if (v.nulo()) return {};
    const auto d = Data_Armazenada(v.texto());
    return d ? d->ddmmyyyy_barras() : v.texto();
}

using TipoOperacao = LeituraDadosNotas::TipoOperacao;

bool compra(long long tipo) { return tipo == 5 || tipo == 6 || tipo == 36 || tipo == 37; }

// What the file cannot take in a document's own fields (the read of Fun_Verifica_Dados_Notas:
// columns 0 to 20).
std::string problemasDaNota(const Leitor& l, const std::map<long long, TipoOperacao>& tipos) {
    std::string p;
    const long long tipo = l[4].inteiro();
    const long long impressao = l[5].nulo() ? -1 : l[5].inteiro();
    const bool eletronica = impressao == 4 || impressao == 6;
    const bool nota = impressao == 1 || impressao == 4;   // notes that name their party

    const std::string chave = Trim(l[7].texto());
    if (eletronica && chave.empty()) p += item("CHAVENFE em branco: nota eletrônica sem chave de acesso");
    else if (!chave.empty() && (chave.size() != 44 || !SoDigitos(chave)))
        p += item("CHAVENFE " + entreAspas(chave) + ": a chave de acesso tem 44 dígitos");
    if (Trim(l[2].texto()).size() > 3) p += item("SERIE " + entreAspas(Trim(l[2].texto())) + ": até 3 caracteres");
    if (l[1].nulo() || l[1].inteiro() < 1 || l[1].inteiro() > 999999999)
        p += item("NUMERO " + l[1].texto() + ": de 1 a 999999999");

    TipoOperacao op;
    bool temTipo = false;
    if (!l[6].nulo()) {
        auto it = tipos.find(l[6].inteiro());
        if (it == tipos.end()) p += item("TIPO_NOTA " + l[6].texto() + ": tipo de operação não cadastrado");
        else op = it->second, temTipo = true;
    } else if (nota && tipo != 1 && tipo != 2 && !compra(tipo)) {
        p += item("TIPO_NOTA em branco: a nota não diz se é entrada ou saída");
    }
    if (!l[8].nulo() && !CFOP_Valido(l[8].texto())) p += item("CFOP " + entreAspas(l[8].texto()) + " inválido");

    // The party the file names for the document.
    if (compra(tipo) || (temTipo && op.remetente == 1 && nota)) {
        if (l[10].nulo()) p += item("FORNECEDOR em branco: nota sem fornecedor");
        else if (l[13].nulo()) p += item("FORNECEDOR " + l[10].texto() + ": fornecedor não cadastrado");
        else if (vazio(l[14])) p += item("Fornecedor " + l[10].texto() + " sem nome (NOME)");
    } else if (nota && temTipo && op.remetente == 2) {
        if (l[9].nulo() || l[15].nulo())
            p += item("CLIENTE " + l[9].texto() + ": unidade de negócio de destino não cadastrada");
    } else if (nota) {
        if (l[9].nulo()) p += item("CLIENTE em branco: nota sem destinatário");
        else if (l[11].nulo()) p += item("CLIENTE " + l[9].texto() + ": cliente não cadastrado");
        else if (vazio(l[12])) p += item("Cliente " + l[9].texto() + " sem nome (NOME)");
    }
    static const char* const VALORES[] = {"VALOR", "VALOR_IPI", "DESCONTO", "VALOR_PIS", "VALOR_COFINS"};
    for (int k = 0; k < 5; ++k)
        if (negativo(l[16 + k])) p += item(std::string(VALORES[k]) + " negativo: " + l[16 + k].texto());
    return p;
}

const char* const NATUREZAS_CONTA[] = {"01", "02", "03", "04", "05", "09"};
const char* const UFS[] = {"AC", "AL", "AM", "AP", "BA", "CE", "DF", "ES", "GO", "MA", "MG", "MS", "MT", "PA",
                           "PB", "PE", "PI", "PR", "RJ", "RN", "RO", "RR", "RS", "SC", "SE", "SP", "TO"};

template <size_t N>
bool umDe(const std::string& v, const char* const (&lista)[N]) {
    for (const char* x : lista)
        if (v == x) return true;
    return false;
}

}  // namespace

// The period's documents of the units that reach the file: not cancelled, confirmed, of the
// document kinds the run writes.
std::string Condicao_Documentos_Do_Periodo(const FiltroPeriodo& f) {
    const OpcoesGeracao& o = f.run.opcoes;
    std::vector<std::string> tipos;
    if (o.NfVenda) tipos.push_back("TABELA_NOTA1.TIPO_IMPRESSAO IN (1,4,6)");
    if (o.NfCupom) tipos.push_back("TABELA_NOTA1.TIPO_IMPRESSAO = 2");
    if (o.NfVendaNaoECF) tipos.push_back("(TABELA_NOTA1.TIPO_IMPRESSAO IS NULL AND TABELA_NOTA1.TIPO IN (1,2))");
    if (o.NfEntrada || o.NfCompra)
        tipos.push_back("TABELA_NOTA1.TIPO IN (5,6,36,37) OR TABELA_NOTA1.TIPO_NOTA IN (SELECT CODIGO FROM "
                        "TABELA_NOTAS WHERE ENTRADA = " + f.V() + ")");
    return " TABELA_NOTA1.SITUACAO = " + f.F() + " AND TABELA_NOTA1.FLAG = " + f.V() + f.periodo() + f.un() +
           " AND (" + (tipos.empty() ? std::string("1 = 0") : Juntar(tipos, " OR ")) + ")";
}

std::string Problemas_Cadastro_Produto(const std::vector<Valor>& l) {
    std::string p;
    if (Trim(l[0].texto()).size() > 60) p += item("CODIGO com mais de 60 caracteres");
    if (vazio(l[1])) p += item("DESCRICAO em branco");
    if (vazio(l[2])) p += item("UNIDADE em branco");
    if (!vazio(l[3]) && !NCM_Valido(l[3].texto())) p += item("NCM " + entreAspas(l[3].texto()) + ": 8 dígitos");
    if (!l[4].nulo() && (l[4].inteiro() < 0 || l[4].inteiro() > 999))
        p += item("CODIGO_NATUREZA_RECEITA_PIS_COFINS " + l[4].texto() + ": de 1 a 3 dígitos");
    return p;
}

std::optional<Data> Data_Armazenada(const std::string& texto) {
    const std::string t = Trim(texto);
    if (t.size() < 10 || t[4] != '-' || t[7] != '-') return std::nullopt;
    if (!SoDigitos(t.substr(0, 4)) || !SoDigitos(t.substr(5, 2)) || !SoDigitos(t.substr(8, 2))) return std::nullopt;
    if (t.size() > 10 && t[10] != ' ' && t[10] != 'T') return std::nullopt;
    const int a = std::stoi(t.substr(0, 4)), m = std::stoi(t.substr(5, 2)), d = std::stoi(t.substr(8, 2));
    if (m < 1 || m > 12 || d < 1 || d > diasNoMes(a, m)) return std::nullopt;
    return Data::de(a, m, d);
}

bool CFOP_Valido(const std::string& cfop) {
    // The usual forms, "5102" and "5.102", without copying (this runs for every item).
    auto digito = [](char x) { return x >= '0' && x <= '9'; };
    auto primeiro = [](char x) { return std::string_view("123567").find(x) != std::string_view::npos; };
    if (cfop.size() == 4 && primeiro(cfop[0]) && digito(cfop[1]) && digito(cfop[2]) && digito(cfop[3])) return true;
    if (cfop.size() == 5 && primeiro(cfop[0]) && cfop[1] == '.' && digito(cfop[2]) && digito(cfop[3]) && digito(cfop[4]))
        return true;
    const std::string t = Trim(cfop);
    std::string d;
    if (t.size() == 5 && t[1] == '.') d = t.substr(0, 1) + t.substr(2);
    else d = t;
    return d.size() == 4 && SoDigitos(d) && std::string_view("123567").find(d[0]) != std::string_view::npos;
}

bool NCM_Valido(const std::string& ncm) {
    const std::string d = Substituir(Trim(ncm), ".", "");
    return d.size() == 8 && SoDigitos(d);
}

// ---------------------------------------------------------------- dates

std::string Sql_Datas_Ilegiveis(const ContextoCritica& c, const std::string& unidades) {
    const FiltroPeriodo f = filtroDoPasso(c, unidades);
    return "SELECT LINK, NUMERO, SERIE, DIA FROM TABELA_NOTA1 WHERE SITUACAO = " + f.F() + f.un() +
           " AND (DIA IS NULL OR NOT (DIA GLOB '[0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]*')) ORDER BY LINK";
}

std::string Sql_Datas_Compra(const ContextoCritica& c, const std::string& unidades) {
    const FiltroPeriodo f = filtroDoPasso(c, unidades);
    return "SELECT TABELA_NOTA1.LINK, TABELA_NOTA1.NUMERO, TABELA_NOTA1.SERIE, TABELA_NOTA1.DIA, " +
           c.db.Con_ComoTexto("TABELA_NOTA1.DATA_NF_COMPRA") + " AS COMPRA FROM TABELA_NOTA1 WHERE " +
           Condicao_Documentos_Do_Periodo(f) +
           " AND TABELA_NOTA1.DATA_NF_COMPRA IS NOT NULL ORDER BY TABELA_NOTA1.DIA, TABELA_NOTA1.LINK";
}

std::string Sql_Fornecedores_Exterior(const ContextoCritica& c, const std::string& unidades) {
    const FiltroPeriodo f = filtroDoPasso(c, unidades);
    return "SELECT DISTINCT TABELA_FOR.CODIGO, TABELA_FOR.PAIS FROM TABELA_FOR INNER JOIN TABELA_NOTA1 ON "
           "TABELA_NOTA1.FORNECEDOR = TABELA_FOR.CODIGO WHERE " + Condicao_Documentos_Do_Periodo(f) + " AND " +
           c.db.Con_Ucase(c.db.Con_Trim("TABELA_FOR.UF")) + " = 'EX' ORDER BY TABELA_FOR.CODIGO";
}

bool Fun_Verifica_Datas_Notas(ContextoCritica& c, const std::string& unidades) {
    try {
        c.inicioPasso(" Verificando Datas das Notas...");
        const FiltroPeriodo f = filtroDoPasso(c, unidades);
        const std::string ini = f.inicio().isoData(), fim = f.fim().isoData();
        std::string corpo;

        // A day kept as text in a form other than the stored one never falls in any period:
        // only the embedded database can hold it (the server's column is a timestamp).
        if (c.db.TipoBancoDados == TipoBanco::SQLite) {
            auto rs = c.carregar(Sql_Datas_Ilegiveis(c, unidades));
            for (long i = 0; rs && i < rs->RecordCount(); ++i) {
                const auto& l = rs->linha(i);
                // Typed as a date of this period ("15/11/2026"), or not a date at all.
                const auto d = l[3].nulo() ? std::nullopt : Data::analisar(l[3].texto());
                if (d && (d->isoData() < ini || d->isoData() > fim)) continue;
                corpo += cabecalhoNota(l[1], l[2], "", l[0]) +
                         item("DIA " + (l[3].nulo() ? std::string("em branco") : entreAspas(l[3].texto())) +
                              ": data do documento ilegível, a nota ficaria fora do arquivo");
            }
        }

        auto rs = c.carregar(Sql_Datas_Compra(c, unidades));
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const auto& l = rs->linha(i);
            const std::string texto = l[4].texto();
            const auto d = Data_Armazenada(texto);
            std::string problema;
            if (!d) problema = "DATA_NF_COMPRA " + entreAspas(texto) + ": não é uma data";
            else if (d->ano < 1900) problema = "DATA_NF_COMPRA " + d->ddmmyyyy_barras() + ": data de emissão impossível";
            else if (d->isoData() > fim)
                problema = "DATA_NF_COMPRA " + d->ddmmyyyy_barras() + ": emissão depois do fim do período";
            if (!problema.empty()) corpo += cabecalhoNota(l[1], l[2], diaTexto(l[3]), l[0]) + item(problema);
        }
        return concluirPasso(c, "++++++++++++++++++++ NOTAS - DATAS INVÁLIDAS +++++++++++++++++++++",
                             " As seguintes notas têm datas inválidas (corrija a data indicada): ", corpo);
    } catch (...) {
        reportarErroPasso("Modulo_SPED.Fun_Verifica_Datas_Notas");
        return false;
    }
}

// ---------------------------------------------------------------- documents

std::string LeituraDadosNotas::colunas() {
    return "TABELA_NOTA1.LINK, TABELA_NOTA1.NUMERO, TABELA_NOTA1.SERIE, TABELA_NOTA1.DIA, TABELA_NOTA1.TIPO, "
           "TABELA_NOTA1.TIPO_IMPRESSAO, TABELA_NOTA1.TIPO_NOTA, TABELA_NOTA1.CHAVENFE, TABELA_NOTA1.CFOP, "
           "TABELA_NOTA1.CLIENTE, TABELA_NOTA1.FORNECEDOR, TABELA_CLI.CODIGO AS CLI, TABELA_CLI.NOME AS CLI_NOME, "
           "TABELA_FOR.CODIGO AS FORN, TABELA_FOR.NOME AS FOR_NOME, TABELA_UNIDADE_NEGOCIO.CODIGO AS UN, "
           "TABELA_NOTA1.VALOR, TABELA_NOTA1.VALOR_IPI, TABELA_NOTA1.DESCONTO, TABELA_NOTA1.VALOR_PIS, "
           "TABELA_NOTA1.VALOR_COFINS, "
           "TABELA_NOTA2.LINK, TABELA_NOTA2.ITEM, TABELA_NOTA2.CODIGO, TABELA_NOTA2.CFOP, "
           "TABELA_NOTA2.SITUACAO_TRIBUTARIA_PIS, TABELA_NOTA2.SITUACAO_TRIBUTARIA_COFINS, TABELA_NOTA2.QUANTIDADE, "
           "TABELA_NOTA2.VALOR, TABELA_NOTA2.DESCONTO, TABELA_NOTA2.VALOR_PIS, TABELA_NOTA2.VALOR_COFINS, "
           "TABELA_NOTA2.VALOR_IPI, TABELA_NOTA2.BASE_PIS, TABELA_NOTA2.BASE_COFINS";
}

std::string LeituraDadosNotas::juncoes() {
    return " LEFT JOIN TABELA_CLI ON TABELA_CLI.CODIGO = TABELA_NOTA1.CLIENTE "
           " LEFT JOIN TABELA_FOR ON TABELA_FOR.CODIGO = TABELA_NOTA1.FORNECEDOR "
           " LEFT JOIN TABELA_UNIDADE_NEGOCIO ON TABELA_UNIDADE_NEGOCIO.CODIGO = TABELA_NOTA1.CLIENTE ";
}

LeituraDadosNotas::LeituraDadosNotas(Camada_BaseDados& db) {
    auto rs = db.CONSULTA_Carregar("SELECT CODIGO, ENTRADA, REMETENTE FROM TABELA_NOTAS", true);
    for (long i = 0; rs && i < rs->RecordCount(); ++i) {
        const auto& l = rs->linha(i);
        tipos_[l[0].inteiro()] = {l[1].booleano(), l[2].nulo() ? 0 : static_cast<long>(l[2].inteiro())};
    }
}

void LeituraDadosNotas::fecharNota() {
    if (emNota_ && !problemas_.empty())
        corpo_ += cabecalhoNota(cabecalho_[0], cabecalho_[1], diaTexto(cabecalho_[2]), cabecalho_[3]) + problemas_ + CRLF;
    emNota_ = false;
}

void LeituraDadosNotas::linha(const Leitor& l, bool itemAtivo) {
    const long long link = l[0].inteiro();
    if (!emNota_ || link != notaAtual_) {
        fecharNota();
        emNota_ = true;
        notaAtual_ = link;
        cabecalho_ = {l[1], l[2], l[3], l[0]};   // written out only if something is found
        problemas_ = problemasDaNota(l, tipos_);
    }
    constexpr int I = 21;   // first column of the item
    if (!itemAtivo || l[I].nulo()) return;   // a document without items, or a cancelled item
    std::string p;
    if (!l[I + 3].nulo() && !CFOP_Valido(l[I + 3].texto())) p += "CFOP " + entreAspas(l[I + 3].texto()) + " inválido; ";
    if (l[I + 4].nulo()) p += "SITUACAO_TRIBUTARIA_PIS em branco; ";
    if (l[I + 5].nulo()) p += "SITUACAO_TRIBUTARIA_COFINS em branco; ";
    static const char* const VALORES[] = {"QUANTIDADE", "VALOR", "DESCONTO", "VALOR_PIS", "VALOR_COFINS",
                                          "VALOR_IPI", "BASE_PIS", "BASE_COFINS"};
    for (int k = 0; k < 8; ++k)
        if (negativo(l[I + 6 + k])) p += std::string(VALORES[k]) + " negativo (" + l[I + 6 + k].texto() + "); ";
    if (!p.empty())
        problemas_ += item("Item " + l[I + 1].texto() + " (produto " + l[I + 2].texto() + "): " + p.substr(0, p.size() - 2));
}

std::string LeituraDadosNotas::fim() {
    fecharNota();
    return std::move(corpo_);
}

bool Fun_Verifica_Dados_Notas(ContextoCritica& c, const std::string& unidades) {
    try {
        c.inicioPasso(" Verificando Dados das Notas...");
        // Found by the shared read of the period's items, which goes through the documents in
        // their order, each followed by its items.
        const std::string corpo = itensDoPeriodo(c, unidades).dadosNotas;
        return concluirPasso(c, "++++++++++++++++++++ NOTAS - DADOS INVÁLIDOS +++++++++++++++++++++",
                             " As seguintes notas têm dados que o arquivo não aceita (corrija o campo indicado): ",
                             corpo);
    } catch (...) {
        reportarErroPasso("Modulo_SPED.Fun_Verifica_Dados_Notas");
        return false;
    }
}

// ---------------------------------------------------------------- registers

bool Fun_Verifica_Dados_Cadastros(ContextoCritica& c, const std::string& unidades) {
    try {
        c.inicioPasso(" Verificando Dados dos Cadastros...");
        const FiltroPeriodo f = filtroDoPasso(c, unidades);
        const std::string fim = f.fim().isoData();
        std::string corpo;

        // Products of the period's items, as the shared read of the items found them.
        {
            const auto& produtos = itensDoPeriodo(c, unidades).produtosDoPeriodo;
            std::vector<std::vector<Valor>> linhas;
            for (const auto& [codigo, linha] : produtos) linhas.push_back(linha);
            for (size_t i : ordemDoBanco(c.db, linhas, {true}, "column1"))
                corpo += " Produto: " + linhas[i][0].texto() + CRLF + Problemas_Cadastro_Produto(linhas[i]);
        }

        // The accounts of the CFOPs (0500).
        auto contas = c.db.CONSULTA_Carregar(
            "SELECT Codigo, Cfop, Codigo_Conta, Descricao, Natureza, Indicador, Nivel_Conta, " +
                c.db.Con_ComoTexto("Data_atualizado") + " AS ATUALIZADO FROM Tabela_Sped_Cfop_Conta ORDER BY Codigo",
            true);
        for (long i = 0; contas && i < contas->RecordCount(); ++i) {
            const auto& l = contas->linha(i);
            std::string p;
            if (vazio(l[2])) p += item("Codigo_Conta em branco");
            if (vazio(l[3])) p += item("Descricao em branco");
            if (!umDe(Trim(l[4].texto()), NATUREZAS_CONTA))
                p += item("Natureza " + entreAspas(l[4].texto()) + ": 01, 02, 03, 04, 05 ou 09");
            const std::string ind = Maiusculas(Trim(l[5].texto()));
            if (ind != "S" && ind != "A") p += item("Indicador " + entreAspas(l[5].texto()) + ": S (sintética) ou A (analítica)");
            if (l[6].nulo() || l[6].inteiro() < 1) p += item("Nivel_Conta " + l[6].texto() + ": 1 ou mais");
            const auto d = l[7].nulo() ? std::nullopt : Data_Armazenada(l[7].texto());
            if (!l[7].nulo() && (!d || d->ano < 1900 || d->isoData() > fim))
                p += item("Data_atualizado " + entreAspas(l[7].texto()) + ": data inválida ou depois do período");
            if (!p.empty()) corpo += " Conta do CFOP " + l[1].texto() + " (código " + l[0].texto() + ")" + CRLF + p;
        }

        // The accountant of the run.
        auto contab = c.db.CONSULTA_Carregar("SELECT Codigo, Nome FROM Tabela_Sped_Contabilista WHERE Codigo = " +
                                                 std::to_string(c.run.contabilista),
                                             true);
        if (contab && !contab->vazio() && vazio(contab->linha(0)[1]))
            corpo += " Contabilista: " + contab->linha(0)[0].texto() + CRLF + item("Nome em branco");

        // Business units marked for SPED.
        auto un = c.db.CONSULTA_Carregar("SELECT CODIGO, CNPJ, UF, CODIGO_CIDADE, RAZAO_SOCIAL, DESCRICAO FROM TABELA_UNIDADE_NEGOCIO WHERE SPED = " +
                                             f.V() + " AND CODIGO IN (" + ContextoCritica::listaUnidades(unidades) +
                                             ") ORDER BY CODIGO",
                                         true);
        std::map<std::string, std::string> porCnpj;
        for (long i = 0; un && i < un->RecordCount(); ++i) {
            const auto& l = un->linha(i);
            std::string p;
            const std::string cnpj = Fun_Somente_Numeros(l[1].texto());
            if (!cnpj.empty()) {
                auto [it, novo] = porCnpj.emplace(cnpj, l[0].texto());
                if (!novo) p += item("CNPJ " + cnpj + " repetido: é o da unidade " + it->second);
            }
            if (!l[2].nulo() && !umDe(Maiusculas(Trim(l[2].texto())), UFS)) p += item("UF " + entreAspas(l[2].texto()) + " inválida");
            if (!vazio(l[3]) && (Trim(l[3].texto()).size() != 7 || !SoDigitos(Trim(l[3].texto()))))
                p += item("CODIGO_CIDADE " + entreAspas(l[3].texto()) + ": código IBGE de 7 dígitos");
            if (vazio(l[4]) && vazio(l[5])) p += item("RAZAO_SOCIAL e DESCRICAO em branco");
            if (!p.empty()) corpo += " Unidade de negócio: " + l[0].texto() + CRLF + p;
        }

        // Foreign suppliers of the period: their country must have a code.
        auto forn = c.carregar(Sql_Fornecedores_Exterior(c, unidades));
        for (long i = 0; forn && i < forn->RecordCount(); ++i) {
            const auto& l = forn->linha(i);
            if (Func_Codigo_Pais_IBGE(l[1].texto()).empty())
                corpo += " Fornecedor: " + l[0].texto() + CRLF +
                         item("PAIS " + entreAspas(l[1].texto()) + ": país sem código na tabela de países");
        }

        return concluirPasso(c, "++++++++++++++++++ CADASTROS - DADOS INVÁLIDOS +++++++++++++++++++",
                             " Os seguintes cadastros têm dados que o arquivo não aceita (corrija o campo indicado): ",
                             corpo);
    } catch (...) {
        reportarErroPasso("Modulo_SPED.Fun_Verifica_Dados_Cadastros");
        return false;
    }
}

// ---------------------------------------------------------------- Redução Z

bool Fun_Verifica_Valores_ReducaoZ(ContextoCritica& c, const std::string& unidades) {
    try {
        c.inicioPasso(" Verificando Valores da Redução Z...");
        const FiltroPeriodo f = filtroDoPasso(c, unidades);
        static const char* const NUMEROS[] = {"GRANDETOTAL", "COOINICIAL", "COOFINAL", "COOREDZ", "NUMEROREDUCAO",
                                              "ISENTOS", "NAOTRIBUTADOS", "SUBSTITUICAO", "CANCELAMENTOICMS",
                                              "DESCONTOICMS", "ACRESCIMOICMS"};
        std::string colunas = "IDREDUCAO, NUMSERIE, DATAMOVIMENTO, TOTALIZADORESTRIBUTADOS";
        for (const char* n : NUMEROS) colunas += std::string(", ") + n;
        auto rs = c.db.CONSULTA_Carregar("SELECT " + colunas + " FROM TABELA_REDUCAOZ WHERE TABELA_REDUCAOZ.DATAMOVIMENTO" +
                                             f.entre() + f.unSempre("TABELA_REDUCAOZ.UNIDADE_NEGOCIO") +
                                             " ORDER BY DATAMOVIMENTO, IDREDUCAO",
                                         true);
        std::string corpo;
        for (long i = 0; rs && i < rs->RecordCount(); ++i) {
            const auto& l = rs->linha(i);
            std::string p;
            if (!l[3].nulo() && !Fun_Soma_Totalizadores(l[3].texto()))
                p += item("TOTALIZADORESTRIBUTADOS " + entreAspas(l[3].texto()) +
                          ": valores separados por \";\", como \"53,30;12,00;\"");
            for (size_t k = 0; k < std::size(NUMEROS); ++k)
                if (negativo(l[4 + k])) p += item(std::string(NUMEROS[k]) + " negativo: " + l[4 + k].texto());
            if (!p.empty())
                corpo += " Redução Z " + l[0].texto() + " da ECF " + l[1].texto() + " de " + diaTexto(l[2]) + CRLF + p;
        }
        auto ecf = c.db.CONSULTA_Carregar("SELECT Codigo, NumSerie, COOReinicio FROM Tabela_Sped_Ecf ORDER BY Codigo", true);
        for (long i = 0; ecf && i < ecf->RecordCount(); ++i) {
            const auto& l = ecf->linha(i);
            if (negativo(l[2]))
                corpo += " ECF " + l[1].texto() + " (código " + l[0].texto() + ")" + CRLF +
                         item("COOReinicio negativo: " + l[2].texto());
        }
        return concluirPasso(c, "+++++++++++++++++ REDUÇÃO Z - VALORES INVÁLIDOS ++++++++++++++++++",
                             " Os seguintes lançamentos têm valores inválidos (corrija o campo indicado): ", corpo);
    } catch (...) {
        reportarErroPasso("Modulo_SPED.Fun_Verifica_Valores_ReducaoZ");
        return false;
    }
}

}  // namespace zelta
