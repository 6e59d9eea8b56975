// Block 0: its driver, the company, accountant, regime, establishment and account records.
#include "efd/blocks/bloco_0.h"

#include <algorithm>
#include <unordered_map>

#include "base/formato.h"
#include "base/texto.h"
#include "db/camada_basedados.h"
#include "efd/geracao.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

// Trims before uppercasing, so padded text such as "  acme " comes out as "ACME".
std::string maiusculo(const std::string& s) { return Maiusculas(Trim(s)); }

// Fails the block when the line could not be written (a refused line is reported and skipped).
constexpr auto gravar = Gravar_Registro_Ou_Falhar;

// Falls back to the description when the company name is blank or only spaces. It reads
// r.versaoLayout, so Fun_Bloco_0 must set the layout first.
void Fun_Reg0000(const UnidadeNegocioRun& u) {
    const ExecucaoSPED& r = execucao();
    const std::string nome = Trim(u.Razao_social).empty() ? u.Descricao : u.Razao_social;
    gravar("0000",
           {Trim(r.versaoLayout), "0", Trim(r.indSituacaoEspecial), "",
                            Fun_Somente_Numeros(r.dataInicial), Fun_Somente_Numeros(r.dataFinal), maiusculo(nome),
                            Trim(u.CNPJ), Trim(u.UF), Fun_Somente_Numeros(u.Codigo_Cidade), "",
                            Trim(r.indNaturezaPJ), Trim(r.indAtividade)},
                           "Module_Bloco_0.Fun_Reg0000");
}

// Traced: codInc "3" on layout 3 gives {"3","2","1",""}; codInc "2" gives {"2","1","1","9"}; below
// layout 3 the fourth field is left out.
void Fun_Reg0110(const std::string& codInc) {
    // Both regimes in the period: credits common to both are apportioned by gross revenue
    // (0111), the only method open without cost accounting.
    std::vector<ValorCampo> v = {codInc, codInc == "3" ? "2" : "1", "1"};
    // IND_REG_CUM came with layout 003; it is filled only for the cumulative regime.
    if (Versao_Leiaute(execucao().versaoLayout) >= 3) v.emplace_back(codInc == "2" ? "9" : "");
    gravar("0110", v, "Module_Bloco_0.Fun_Reg0110");
}

// The unit's CNPJ fills both the first and the third field; the name uses the same blank-name
// fallback as the 0000.
void Fun_Reg0140(const UnidadeNegocioRun& u) {
    const std::string nome = Trim(u.Razao_social).empty() ? u.Descricao : u.Razao_social;
    gravar("0140", {u.CNPJ, maiusculo(nome), u.CNPJ, u.UF, u.IE, u.Codigo_Cidade, u.InscricaoMunicipal, ""},
                           "Module_Bloco_0.Fun_Reg0140");
}


}  // namespace

// The code is numeric, so it goes into the statement unquoted. Unlike gravar, Gravar_Registro's
// result is returned, so a refused 0100 line makes this return false and fails the block.
bool Fun_Imprimir_Contabilista() {
    try {
        Camada_BaseDados& db = banco();
        auto rs = db.CONSULTA_Carregar("SELECT * FROM TABELA_SPED_CONTABILISTA WHERE CODIGO = " +
                                           std::to_string(execucao().contabilista),
                                       true);
        // A failed or empty read gives false, and Fun_Bloco_0 then stops with "accountant not
        // registered".
        if (!rs || rs->vazio()) return false;
        const RowSet& c = *rs;
        auto t = [&](const char* col) { return Trim(c[col].texto()); };
        return Gravar_Registro("0100",
                               {Maiusculas(t("Nome")), Fun_Somente_Numeros(t("CPF")), t("CRC"),
                                Fun_Somente_Alfanumericos(t("CNPJ")), EsquerdaUtf8(Fun_Somente_Numeros(t("CEP")), 8),
                                Maiusculas(t("Endereco_Logradouro")), t("Endereco_Numero"), t("Endereco_Complemento"),
                                Maiusculas(t("Bairro")), Fun_Somente_Numeros(t("Telefone")),
                                Fun_Somente_Numeros(t("FAX")), Maiusculas(t("Email")), t("Codigo_Cidade")},
                               "Module_Bloco_0.Fun_0100");
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Module_Bloco_0.Fun_Imprimir_Contabilista");
        return false;
    }
}

bool Fun_Imprimir_Conta_Contabil() {
    ExecucaoSPED& r = execucao();
    try {
        Camada_BaseDados& db = banco();
        // The table starts with one empty entry; Fun_Conta_do_CFOP skips it because it has no
        // comma. The following "CFOP,ACCOUNT" strings keep CODIGO order, which decides which entry
        // wins for a repeated CFOP.
        r.cfopConta.assign(1, std::string());
        auto cfops = db.CONSULTA_Carregar("SELECT CFOP, CODIGO_CONTA FROM TABELA_SPED_CFOP_CONTA ORDER BY CODIGO", true);
        // On a failed read the run's table keeps only the empty entry, and no 0500 is written.
        if (!cfops) return false;
        for (; !cfops->EOF_(); cfops->MoveNext())
            r.cfopConta.push_back((*cfops)["CFOP"].texto() + "," + (*cfops)["CODIGO_CONTA"].texto());

        auto rs = db.CONSULTA_Carregar(
            "SELECT TABELA_SPED_CFOP_CONTA.CODIGO_CONTA, MAX(DESCRICAO) AS MAXDEDESCRICAO, "
            "MAX(CODIGO_REFERENCIADO) AS MAXDECODIGO_REFERENCIADO, MAX(NIVEL_CONTA) AS MAXDENIVEL_CONTA, "
            "MAX(INDICADOR) AS MAXDEINDICADOR, MAX(NATUREZA) AS MAXDENATUREZA, "
            "MAX(DATA_ATUALIZADO) AS MAXDEDATA_ATUALIZADO FROM TABELA_SPED_CFOP_CONTA "
            "GROUP BY TABELA_SPED_CFOP_CONTA.CODIGO_CONTA",
            true);
        if (!rs) return false;
        // Ordered here, byte by byte, so the file database and the server write the same file.
        std::vector<long> ordem(rs->RecordCount());
        for (long i = 0; i < rs->RecordCount(); ++i) ordem[i] = i;
        const int col = rs->colunas().indiceObrigatorio("CODIGO_CONTA");
        std::stable_sort(ordem.begin(), ordem.end(),
                         [&](long a, long b) { return rs->linha(a)[col].texto() < rs->linha(b)[col].texto(); });
        // Every 0500 carries the first unit's CNPJ, or an empty field when the run has no units.
        const std::string cnpjEst = r.tabelaUnidades.empty() ? std::string() : r.tabelaUnidades.front().CNPJ;
        for (long i : ordem) {
            rs->Mover(i);
            const RowSet& c = *rs;
            // An empty date or a null level becomes an empty field rather than a zero.
            const Data alt = c["MAXDEDATA_ATUALIZADO"].data();
            gravar("0500",
                   {alt.vazia() ? std::string() : alt.ddmmyyyy(), c["MAXDENATUREZA"].texto(), c["MAXDEINDICADOR"].texto(),
                    c["MAXDENIVEL_CONTA"].nulo() ? std::string() : std::to_string(c["MAXDENIVEL_CONTA"].inteiro()),
                    c["CODIGO_CONTA"].texto(), c["MAXDEDESCRICAO"].texto(), c["MAXDECODIGO_REFERENCIADO"].texto(),
                    cnpjEst},
                   "Module_Bloco_0.Fun_Reg0500");
        }

        // Con_Texto quotes each CFOP the way the database expects. The lowest CODIGO among the
        // four sales CFOPs gives the run's sales account.
        auto vendas = db.CONSULTA_Carregar("SELECT CODIGO_CONTA FROM TABELA_SPED_CFOP_CONTA WHERE CFOP IN(" +
                                               db.Con_Texto("5.102") + "," + db.Con_Texto("5.101") + "," +
                                               db.Con_Texto("5.403") + "," + db.Con_Texto("5.405") +
                                               ") ORDER BY CODIGO LIMIT 1",
                                           true);
        // A failed or empty read leaves the sales account empty without failing the method.
        r.contaVendas = vendas && !vendas->vazio() ? (*vendas)["CODIGO_CONTA"].texto() : std::string();
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Module_Bloco_0.Fun_Imprimir_Conta_Contabil");
        return false;
    }
}

// The order matters: the layout is set before the 0000, and the regime is found before the 0110.
// falhar posts an empty message and closes the writer, so every failure path leaves the file
// closed.
bool Fun_Bloco_0() {
    ExecucaoSPED& r = execucao();
    EscritorEFD& w = r.escritor;
    auto falhar = [&]() {
        r.mensagem("", true);
        w.fechar();
        return false;
    };
    try {
        w.Iniciar_Bloco('0');
        r.mensagem(Hora_Log() + " Gerando Bloco 0", true);
        r.mensagem(Hora_Log() + " - Gravando Informações da Empresa...", false);

        // The layout is chosen from the period's start date, and the writer is told the same
        // version.
        const int versao = Versao_Leiaute_Periodo(r.inicio);
        r.versaoLayout = Codigo_Versao_Leiaute(versao);
        w.definirVersao(versao);
        // A file has one 0000: the head office's (the first one, should the units hold more).
        for (const auto& u : r.tabelaUnidades) {
            // Only a head-office unit writes the 0000; with none among the units, no 0000 is
            // written.
            if (!u.matriz) continue;
            Fun_Reg0000(u);
            break;
        }
        gravar("0001", {"0"}, "Module_Bloco_0.Fun_Reg0001");

        // Waited for however the block ends: no read of another connection outlives it.
        struct Encerrar {
            // Runs on every exit, whether by return, falhar or exception, so the other
            // connection's read is always waited for.
            ~Encerrar() { Fun_Encerrar_Participantes_Adiante(); }
        } encerrar;
        // Started before the accountant and regime reads, so the participants' documents are read
        // while Fun_Verifica_Incidencia_Tributaria reads the period's items.
        Fun_Ler_Participantes_Adiante();
        if (!Fun_Imprimir_Contabilista()) return falhar();
        // An empty result means the items could not be read, so the block stops instead of writing
        // a 0110.
        r.codIncTrib = Fun_Verifica_Incidencia_Tributaria();
        if (r.codIncTrib.empty()) return falhar();
        Fun_Reg0110(r.codIncTrib);
        r.mensagem("OK!", true);

        const OpcoesGeracao& o = r.opcoes;
        // Each unit writes its 0140 first. Participants follow only when a note option is on;
        // units and items are written always.
        for (const auto& u : r.tabelaUnidades) {
            Fun_Reg0140(u);
            if (o.NfEntrada || o.NfCompra || o.NfVenda) {
                r.mensagem(Hora_Log() + " - Gravando Participantes da Unidade " + u.Codigo + "...", false);
                if (!Fun_Imprimir_Participantes(u.Codigo)) return falhar();
                r.mensagem("OK!", true);
            }
            r.mensagem(Hora_Log() + " - Gravando Unidades de Medidas...", false);
            if (!Fun_Imprimir_Unidade_Medidas(u.Codigo)) return falhar();
            r.mensagem("OK!", true);
            r.mensagem(Hora_Log() + " - Gravando Produtos...", false);
            if (!Fun_Imprimir_Produtos(u.Codigo)) return falhar();
            r.mensagem("OK!", true);
        }

        if (!Fun_Imprimir_Conta_Contabil()) return falhar();
        // The count includes this closing line: with 40 lines of block 0 counted so far, 0990
        // carries 41.
        gravar("0990", {w.Contador_Bloco('0') + 1}, "Module_Bloco_0.Fun_0990");
        return true;
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "Module_Bloco_0.Fun_Bloco_0");
        return falhar();
    }
}

// The cached copy is compared with the run's table on every call, and the index is rebuilt only
// when they differ. Keys lose spaces and points, so "5.102" and "5102" find the same account.
std::string Fun_Conta_do_CFOP(const std::string& cfop) {
    // Asked for every item: the table is indexed once (the last entry of a CFOP wins) and
    // indexed again only when it changes.
    struct Indice {
        std::vector<std::string> tabela;
        std::unordered_map<std::string, std::string> conta;
    };
    static Indice indice;
    const std::vector<std::string>& tabela = execucao().cfopConta;
    if (indice.tabela != tabela) {
        indice.tabela = tabela;
        indice.conta.clear();
        for (const std::string& e : tabela) {
            const size_t virgula = e.find(',');
            if (virgula == std::string::npos) continue;
            // Assignment overwrites, so for "5102,A" then "5.102,B" the CFOP 5102 maps to "B".
            indice.conta[Substituir(Trim(e.substr(0, virgula)), ".", "")] = e.substr(virgula + 1);
        }
    }
    auto it = indice.conta.find(Substituir(Trim(cfop), ".", ""));
    // Traced: "5.102" becomes "5102"; an unknown CFOP gives an empty string, and a found account
    // is trimmed.
    return it == indice.conta.end() ? std::string() : Trim(it->second);
}

}  // namespace zelta
