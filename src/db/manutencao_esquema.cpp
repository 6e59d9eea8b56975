#include "db/manutencao_esquema.h"

#include <exception>
#include "base/texto.h"
#include "db/esquema.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

const char* const ROTINA = "ModuloLocal.pCriar_Tabelas_SPED";
const char* const ROTINA_OPER = "ModuloLocal.Sub_Add_Itens_Tabela_Oper_Ger_Cred";

std::vector<int> faixa(int de, int ate) {
    std::vector<int> r;
    for (int i = de; i <= ate; ++i) r.push_back(i);
    return r;
}

std::vector<int> juntar(std::initializer_list<std::vector<int>> partes) {
    std::vector<int> r;
    for (const auto& p : partes) r.insert(r.end(), p.begin(), p.end());
    return r;
}

// Queues the creation of a register with the definitions of the schema description.
void enfileirarTabela(Camada_BaseDados& db, const std::string& nome, ResultadoManutencao& r) {
    const esquema::Tabela* t = esquema::tabela(nome);
    db.Est_Tabela_Criar(t->nome, Juntar(esquema::definicoesJet(*t), ","), false);
    ++r.itensEnfileirados;
}

bool aplicar(Camada_BaseDados& db) {
    db.ESTRUTURA_Executar(true);
    return db.ErroNumero == 0;
}

// Inserts one code with its CFOP list unless the code is there already.
bool inserirCodigo(Camada_BaseDados& sped, const std::string& codigo, const std::vector<int>& cfops, int& inseridas) {
    std::string sql = "INSERT INTO TABELA_OPER_GER_CRED (COD_OPER_GER_CRED, CFOP) VALUES ('" + codigo + "',  '" +
                      ListaCfopsCredito(cfops) + "' )";
    if (!sped.COMANDO_Executar(sql, true)) return false;
    ++inseridas;
    return true;
}

bool existeCodigo(Camada_BaseDados& sped, const std::string& codigo) {
    auto rs = sped.CONSULTA_Carregar(
        "SELECT CODIGO FROM TABELA_OPER_GER_CRED WHERE COD_OPER_GER_CRED = '" + codigo + "'", true);
    return rs && !rs->vazio();
}

}  // namespace

std::string ListaCfopsCredito(const std::vector<int>& cfops) {
    std::string r = ";";
    for (int c : cfops) r += std::to_string(c) + ";";
    return r;
}

bool Sub_Add_Itens_Tabela_Oper_Ger_Cred(Camada_BaseDados& sped, int* inseridas) {
    int n = 0;
    bool ok = true;
    try {
        // "04" (electricity) and "14" (freight subcontracted) came together: a table that has
        // "04" is never given "14".
        if (!existeCodigo(sped, "04")) {
            inserirCodigo(sped, "04", juntar({faixa(1251, 1257), faixa(2251, 2257)}), n);
            inserirCodigo(sped, "14", juntar({faixa(1351, 1356), {1360}, faixa(2351, 2356)}), n);
        }
        if (!existeCodigo(sped, "12"))
            inserirCodigo(sped, "12",
                          {1201, 1202, 1203, 1204, 1410, 1411, 1660, 1661, 1662, 2201, 2202, 2410, 2411, 2660,
                           2661, 2662},
                          n);
        if (!existeCodigo(sped, "13"))
            inserirCodigo(sped, "13", juntar({faixa(1301, 1306), faixa(2301, 2306), {1922, 2922}}), n);
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), ROTINA_OPER);
        ok = false;
    } catch (const std::exception& e) {
        Sub_MsgErr_GravaLog(erro::GENERICO, e.what(), ROTINA_OPER);
        ok = false;
    }
    if (inseridas) *inseridas = n;
    return ok;
}

ResultadoManutencao CriarEstruturaSped(Camada_BaseDados& db) {
    ResultadoManutencao r;
    try {
        bool pendente = false;
        // 1. the unit column that marks the units taken into the file
        if (!db.Existe_Campo("Tabela_Unidade_Negocio", "SPED")) {
            db.Est_Campo_Criar("Tabela_Unidade_Negocio", "SPED INTEGER", false);
            ++r.itensEnfileirados;
            r.campoSpedCriado = pendente = true;
        }
        // 2. the accountant register; older ones had a shorter e-mail column
        if (db.Existe_Tabela("Tabela_Sped_Contabilista")) {
            int tamanho = db.CONSULTA_TamanhoCampo("Tabela_Sped_Contabilista", "Email");
            if (tamanho >= 1 && tamanho <= 199) {
                db.Est_Campo_AlterarTamanho("Tabela_Sped_Contabilista", "Email", 200, false);
                ++r.itensEnfileirados;
                if (!aplicar(db)) r.ok = false;
                r.emailAlargado = true;
            }
        } else {
            enfileirarTabela(db, "Tabela_Sped_Contabilista", r);
            r.contabilistaCriada = pendente = true;
        }
        // 3., 4. the printer and CFOP-account registers
        if (!db.Existe_Tabela("Tabela_Sped_Ecf")) {
            enfileirarTabela(db, "Tabela_Sped_Ecf", r);
            r.ecfCriada = pendente = true;
        }
        if (!db.Existe_Tabela("Tabela_Sped_Cfop_Conta")) {
            enfileirarTabela(db, "Tabela_Sped_Cfop_Conta", r);
            r.cfopContaCriada = pendente = true;
        }
        // 5.
        if (pendente && !aplicar(db)) r.ok = false;
        // 6. the key indexes, looked up on the tables as they now are
        bool indices = false;
        struct { const char* tabela; const char* indice; bool* marca; } lista[] = {
            {"Tabela_Sped_Contabilista", "ID_Contab", nullptr},
            {"Tabela_Sped_Cfop_Conta", "ID_Cfop", nullptr},
            {"Tabela_Sped_Ecf", "ID_Ecf", &r.ecfIndiceCriado},
        };
        for (auto& i : lista) {
            if (db.Existe_Indice(i.tabela, i.indice)) continue;
            db.Est_Indice_Criar(i.tabela, "Codigo", i.indice, true, true, false);
            ++r.itensEnfileirados;
            indices = true;
            if (i.marca) *i.marca = true;
        }
        if (indices && !aplicar(db)) r.ok = false;
        // 7. links of a server front-end (nothing to do on our engines, kept for the order)
        if (r.contabilistaCriada || r.ecfCriada || r.ecfIndiceCriado) db.Est_Tabela_AtualizarVinculos();
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), ROTINA);
        r.ok = false;
    } catch (const std::exception& e) {
        Sub_MsgErr_GravaLog(erro::GENERICO, e.what(), ROTINA);
        r.ok = false;
    }
    return r;
}

ResultadoManutencao ManutencaoEsquema(Camada_BaseDados& db, Camada_BaseDados& sped,
                                      const PreenchimentoECF& preencherECF) {
    ResultadoManutencao r = CriarEstruturaSped(db);
    // 8.
    int inseridas = 0;
    if (!Sub_Add_Itens_Tabela_Oper_Ger_Cred(sped, &inseridas)) r.ok = false;
    r.linhasInseridas = inseridas;
    // 9. a register made (or keyed) now starts with the printers of the closings already stored
    if ((r.ecfCriada || r.ecfIndiceCriado) && preencherECF) {
        if (preencherECF(db)) r.ecfPreenchida = true;
        else r.ok = false;
    }
    return r;
}

bool pCriar_Tabelas_SPED(Camada_BaseDados& db, Camada_BaseDados& sped, const PreenchimentoECF& preencherECF) {
    return ManutencaoEsquema(db, sped, preencherECF).ok;
}

}  // namespace zelta
