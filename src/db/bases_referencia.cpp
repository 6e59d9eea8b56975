#include "db/bases_referencia.h"

#include <filesystem>
#include <fstream>
#include <system_error>
#include "base/diretorio_dados.h"
#include "base/texto.h"
#include "db/esquema.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace fs = std::filesystem;

namespace {

const char* const ROTINA_SPED = "Bases.CriarBaseSped";
const char* const ROTINA_CEPS = "Bases.CriarBaseCeps";

// Runs the inserts of one table through one prepared statement.
bool inserirLinhas(Camada_BaseDados& db, const std::string& sql, const std::vector<std::vector<std::string>>& linhas,
                   const std::vector<int>& campos) {
    auto cmd = db.Preparar(sql, true);
    for (const auto& l : linhas) {
        for (size_t i = 0; i < campos.size(); ++i) cmd->bind(static_cast<int>(i) + 1, l.at(campos[i]));
        cmd->executar();
    }
    return true;
}

bool lerOuFalhar(const std::string& nome, std::vector<std::vector<std::string>>& linhas, const char* rotina) {
    if (LerArquivoDados(nome, linhas)) return true;
    Sub_MsgErr_GravaLog("Não foi possível ler o arquivo " + diretorioDados() + nome, rotina);
    return false;
}

bool criarArquivo(const std::string& caminho, bool (*semear)(Camada_BaseDados&)) {
    std::error_code ec;
    fs::remove(caminho, ec);
    Camada_BaseDados db;
    try {
        if (!db.BASE_Definir(caminho, {}, true, true)) return false;
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), "Bases.CriarArquivo");
        return false;
    }
    bool ok = semear(db);
    db.Fechar();
    if (!ok) fs::remove(caminho, ec);
    return ok;
}

}  // namespace

bool LerArquivoDados(const std::string& nome, std::vector<std::vector<std::string>>& linhas) {
    std::ifstream f(diretorioDados() + nome);
    if (!f) return false;
    linhas.clear();
    std::string l;
    bool cabecalho = true;
    while (std::getline(f, l)) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        if (cabecalho) { cabecalho = false; continue; }
        if (l.empty()) continue;
        linhas.push_back(Dividir(l, ';'));
    }
    return true;
}

bool SemearBaseSped(Camada_BaseDados& sped) {
    std::vector<std::vector<std::string>> oper, validas, presumido, ncm, indicadores;
    if (!lerOuFalhar("oper_ger_cred.csv", oper, ROTINA_SPED) ||
        !lerOuFalhar("aliquotas_validas_compras.csv", validas, ROTINA_SPED) ||
        !lerOuFalhar("aliquotas_credito_presumido.csv", presumido, ROTINA_SPED) ||
        !lerOuFalhar("ncm_cst04.csv", ncm, ROTINA_SPED) ||
        !lerOuFalhar("sped_indicadores.csv", indicadores, ROTINA_SPED))
        return false;
    for (auto& o : oper) {
        std::string lista = ";";
        for (const auto& c : Dividir(o.at(1), ',')) lista += Trim(c) + ";";
        o.at(1) = lista;
    }
    std::vector<std::vector<std::string>> natPJ, ativ, especial;
    for (const auto& i : indicadores) {
        if (i.at(0) == "IND_NAT_PJ") natPJ.push_back({i.at(1), i.at(2)});
        else if (i.at(0) == "IND_ATIV") ativ.push_back({i.at(1), i.at(2)});
        // "No special situation" is the chooser's own first entry ("Nenhuma"), not a row.
        else if (i.at(0) == "IND_SIT_ESP") especial.push_back({i.at(1), i.at(2)});
    }
    try {
        if (!esquema::CriarTabelas(sped, esquema::tabelasSped())) return false;
        sped.IniciarTransacao();
        sped.COMANDO_Executar(std::string("INSERT INTO Tabela_Config (Versao) VALUES ('") + VERSAO_SPED_DB + "')", true);
        inserirLinhas(sped, "INSERT INTO TABELA_OPER_GER_CRED (COD_OPER_GER_CRED, CFOP) VALUES (?, ?)", oper, {0, 1});
        inserirLinhas(sped, "INSERT INTO TABELA_ALIQUOTAS_VALIDAS_COMPRAS (CODIGO, PIS, COFINS) VALUES (?, ?, ?)",
                      validas, {0, 1, 2});
        inserirLinhas(sped, "INSERT INTO TABELA_ALIQUOTAS_CREDITO_PRESUMIDO (CODIGO, PIS, COFINS) VALUES (?, ?, ?)",
                      presumido, {0, 1, 2});
        inserirLinhas(sped, "INSERT INTO Tabela_NCM_CST4 (NCM, ESCOPO, GRUPO) VALUES (?, ?, ?)", ncm, {0, 1, 2});
        inserirLinhas(sped, "INSERT INTO Tabela_Ind_Nat_PJ (Cod_Ind_Nat_PJ, Descricao) VALUES (?, ?)", natPJ, {0, 1});
        inserirLinhas(sped, "INSERT INTO Tabela_Ind_Tip_Atv_Prepo (Cod_Ind_Tip_Atv_Prepo, Descricao) VALUES (?, ?)",
                      ativ, {0, 1});
        inserirLinhas(sped, "INSERT INTO Tabela_Ind_Especial (Cod_Ind_Especial, Descricao) VALUES (?, ?)", especial,
                      {0, 1});
        sped.ConfirmarTransacao();
        return true;
    } catch (const ErroBanco& e) {
        if (sped.EmTransacao) sped.DesfazerTransacao();
        Sub_MsgErr_GravaLog(e.numero, e.what(), ROTINA_SPED);
    } catch (const std::exception& e) {
        if (sped.EmTransacao) sped.DesfazerTransacao();
        Sub_MsgErr_GravaLog(erro::GENERICO, e.what(), ROTINA_SPED);
    }
    return false;
}

bool SemearBaseCeps(Camada_BaseDados& ceps) {
    std::vector<std::vector<std::string>> municipios;
    if (!lerOuFalhar("municipios_ibge.csv", municipios, ROTINA_CEPS)) return false;
    try {
        if (!esquema::CriarTabelas(ceps, esquema::tabelasCeps())) return false;
        ceps.IniciarTransacao();
        inserirLinhas(ceps,
                      "INSERT INTO TABELA_MUNICIPIOS_IBGE (UF, COD_UF, COD_MUNICIPIO, NOMEMUNICIPIO, NOMESEMACENTO) "
                      "VALUES (?, ?, ?, ?, ?)",
                      municipios, {0, 1, 2, 3, 4});
        ceps.ConfirmarTransacao();
        return true;
    } catch (const ErroBanco& e) {
        if (ceps.EmTransacao) ceps.DesfazerTransacao();
        Sub_MsgErr_GravaLog(e.numero, e.what(), ROTINA_CEPS);
    } catch (const std::exception& e) {
        if (ceps.EmTransacao) ceps.DesfazerTransacao();
        Sub_MsgErr_GravaLog(erro::GENERICO, e.what(), ROTINA_CEPS);
    }
    return false;
}

bool CriarBaseSped(const std::string& caminho) { return criarArquivo(caminho, &SemearBaseSped); }
bool CriarBaseCeps(const std::string& caminho) { return criarArquivo(caminho, &SemearBaseCeps); }

bool GarantirBaseSped(const std::string& caminho) {
    std::error_code ec;
    return fs::exists(caminho, ec) || CriarBaseSped(caminho);
}
bool GarantirBaseCeps(const std::string& caminho) {
    std::error_code ec;
    return fs::exists(caminho, ec) || CriarBaseCeps(caminho);
}

}  // namespace zelta
