#include "corrections/atualizar_ecf.h"

#include <exception>
#include "base/data.h"
#include "base/interacao.h"
#include "base/texto.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

const std::string ATUALIZAR = "frm_Ope_Atualizar_ECF.";
const std::string DESABILITAR = "frm_Ope_Desabilitar_ECF.";

// Logged only: the screens show their own message after a failure.
void registrar(const std::exception& e, const std::string& rotina) {
    int n = erro::GENERICO;
    if (auto* b = dynamic_cast<const ErroBanco*>(&e)) n = b->numero;
    sub_Grava_Log("Err", "Ocorreu o erro " + std::to_string(n) + " - " + e.what() + " (" + rotina + ")");
}

// A till or unit of a coupon group: a number, or null when the group has none.
void condicaoNumero(std::string& sql, const char* coluna, const std::string& valor, std::vector<Valor>& params) {
    const std::string d = Fun_Somente_Numeros(valor);
    if (d.empty()) {
        sql += std::string(" AND ") + coluna + " IS NULL";
    } else {
        sql += std::string(" AND ") + coluna + " = ?";
        params.emplace_back(std::stoll(d.substr(0, 18)));
    }
}

}  // namespace

bool BuscarImpressorasReducao(Camada_BaseDados& db, std::vector<ImpressoraReducao>& lista) {
    lista.clear();
    try {
        auto rs = db.CONSULTA_Carregar("SELECT MARCAIMPRESSORA, NUMLOJA, NUMSERIE, NUMECF, UNIDADE_NEGOCIO "
                                       "FROM TABELA_REDUCAOZ "
                                       "GROUP BY NUMECF, MARCAIMPRESSORA, NUMSERIE, NUMLOJA, UNIDADE_NEGOCIO "
                                       "ORDER BY NUMECF, NUMSERIE",
                                       true);
        for (; rs && !rs->EOF_(); rs->MoveNext())
            lista.push_back({(*rs)[0].texto(), (*rs)[1].texto(), (*rs)[2].texto(), (*rs)[3].texto(),
                             (*rs)[4].texto()});
        return rs != nullptr;
    } catch (const std::exception& e) {
        registrar(e, ATUALIZAR + "fBusca_TabelaReducaoZ");
        return false;
    }
}

bool BuscarGruposCupons(Camada_BaseDados& db, std::vector<GrupoCupons>& lista) {
    lista.clear();
    try {
        auto rs = db.CONSULTA_Carregar(
            "SELECT TABELA_NOTA1.NUMERO_ECF, TABELA_NOTA1.NUM_MAQUINA, TABELA_NOTA1.UNIDADE_NEGOCIO "
            "FROM TABELA_NOTA1 "
            "WHERE TABELA_NOTA1.TIPO_IMPRESSAO = 2 AND TABELA_NOTA1.TIPO IN (1,2) "
            "GROUP BY TABELA_NOTA1.NUMERO_ECF, TABELA_NOTA1.NUM_MAQUINA, TABELA_NOTA1.UNIDADE_NEGOCIO "
            "ORDER BY TABELA_NOTA1.NUMERO_ECF, TABELA_NOTA1.NUM_MAQUINA, TABELA_NOTA1.UNIDADE_NEGOCIO",
            true);
        for (; rs && !rs->EOF_(); rs->MoveNext())
            lista.push_back({(*rs)[0].texto(), (*rs)[1].texto(), (*rs)[2].texto()});
        return rs != nullptr;
    } catch (const std::exception& e) {
        registrar(e, ATUALIZAR + "fBusca_TabelaNota1");
        return false;
    }
}

bool SeriaisCompativeis(const std::string& marcaImpressora, const std::string& serieImpressora,
                        const std::string& serieCupons) {
    if (Trim(serieCupons).empty()) return true;
    const std::string marca = Maiusculas(Trim(marcaImpressora));
    if (marca == "BEMATECH") return EsquerdaUtf8(serieImpressora, 15) == EsquerdaUtf8(serieCupons, 15);
    const size_t n = marca == "DARUMA" ? 12 : 8;
    return DireitaUtf8(serieImpressora, n) == DireitaUtf8(serieCupons, n);
}

std::string MensagemAtualizacao(const std::string& numMaquina, const std::string& serieImpressora) {
    return "Atualizar os dados da máquina " + numMaquina + " com o Nº de série " + serieImpressora + "?";
}

bool AtualizarSerieCupons(Camada_BaseDados& db, const ImpressoraReducao& impressora, const GrupoCupons& cupons,
                          long* alterados) {
    if (alterados) *alterados = 0;
    if (ui().pergunta("Você tem certeza que deseja atualizar?", Botoes::SimNao, Resposta::Nao) != Resposta::Sim)
        return false;
    if (!SeriaisCompativeis(impressora.marca, impressora.numSerie, cupons.numeroEcf)) {
        ui().mensagem("Não será realizada a atualização. Os seriais não são compatíveis!", Icone::Erro);
        return false;
    }
    try {
        std::vector<Valor> params{Valor(impressora.numSerie)};
        std::string sql = "UPDATE Tabela_Nota1 SET Numero_ECF = ? WHERE Tipo_Impressao = 2 AND Tipo IN (1,2)";
        condicaoNumero(sql, "Num_Maquina", cupons.numMaquina, params);
        if (Trim(cupons.numeroEcf).empty()) {
            sql += " AND (Numero_ECF IS NULL OR Numero_ECF = '')";
        } else {
            sql += " AND Numero_ECF = ?";
            params.emplace_back(cupons.numeroEcf);
        }
        condicaoNumero(sql, "Unidade_Negocio", cupons.unidadeNegocio, params);
        auto cmd = db.Preparar(sql, true);
        for (size_t i = 0; i < params.size(); ++i) cmd->bind(static_cast<int>(i + 1), params[i]);
        cmd->executar();
        if (alterados) *alterados = db.RegistrosAfetados;
    } catch (const std::exception& e) {
        registrar(e, ATUALIZAR + "fAtualizar");
        return false;
    }
    ui().mensagem("Dados alterados com sucesso!", Icone::Informacao);
    return true;
}

std::vector<std::string> SeriesEcfRegistradas(Camada_BaseDados& db) {
    std::vector<std::string> r;
    try {
        auto rs = db.CONSULTA_Carregar("SELECT TABELA_SPED_ECF.NUMSERIE FROM TABELA_SPED_ECF "
                                       "WHERE TABELA_SPED_ECF.NUMSERIE IS NOT NULL "
                                       "GROUP BY TABELA_SPED_ECF.NUMSERIE ORDER BY TABELA_SPED_ECF.NUMSERIE",
                                       true);
        for (; rs && !rs->EOF_(); rs->MoveNext()) {
            const std::string s = Maiusculas((*rs)[0].texto());
            if (r.empty() || r.back() != s) r.push_back(s);
        }
    } catch (const std::exception& e) {
        registrar(e, DESABILITAR + "Sub_Carrega_Combo_ECF");
        ui().mensagem("Não foi possível fazer as alterações!", Icone::Erro);
    }
    return r;
}

CampoDesabilitar CriticarDesabilitarEcf(const std::string& dia, const std::string& serie, bool habilitar,
                                        bool desabilitar) {
    auto d = Data::analisar(Trim(dia));
    if (!d || Trim(dia).size() != 10) {
        ui().mensagem("Data inválida!", Icone::Erro);
        return CampoDesabilitar::Data;
    }
    if (Trim(serie).empty()) {
        ui().mensagem("Uma ECF deve ser definida!", Icone::Erro);
        return CampoDesabilitar::Serie;
    }
    if (!habilitar && !desabilitar) {
        ui().mensagem("Escolha uma das opções!", Icone::Erro);
        return CampoDesabilitar::Opcao;
    }
    return CampoDesabilitar::Nenhum;
}

long HabilitarDesabilitarEcf(Camada_BaseDados& db, const std::string& dia, const std::string& serie,
                             bool habilitar) {
    auto d = Data::analisar(Trim(dia));
    if (!d) return -1;
    const Data ini = d->soData();
    const Data fim = Data::de(ini.ano, ini.mes, ini.dia, 23, 59, 59);
    bool emTransacao = false;
    long alterados = 0;
    try {
        emTransacao = db.IniciarTransacao();
        if (!emTransacao) throw ErroBanco(db.ErroNumero ? db.ErroNumero : erro::GENERICO, db.ErroDescricao);
        std::string sql = std::string("UPDATE TABELA_NOTA1 SET TIPO_IMPRESSAO = ") + (habilitar ? "2" : "NULL") +
                          " WHERE " + db.Con_Ucase("TABELA_NOTA1.NUMERO_ECF") + " = ? AND TABELA_NOTA1.DIA BETWEEN ? AND ?"
                          " AND TABELA_NOTA1.FLAG = " + db.Con_Boolean(true);
        if (habilitar) sql += " AND TABELA_NOTA1.TIPO_IMPRESSAO IS NULL";
        auto cmd = db.Preparar(sql, true);
        // The list offers the serials in upper case; the stored ones may not be.
        cmd->bind(1, Maiusculas(Trim(serie))).bind(2, ini).bind(3, fim).executar();
        alterados = db.RegistrosAfetados;
        if (!habilitar) {
            auto del = db.Preparar("DELETE FROM TABELA_REDUCAOZ WHERE " + db.Con_Ucase("NUMSERIE") +
                                       " = ? AND DATAMOVIMENTO BETWEEN ? AND ?",
                                   true);
            del->bind(1, Maiusculas(Trim(serie))).bind(2, ini).bind(3, fim).executar();
        }
        if (!db.ConfirmarTransacao()) throw ErroBanco(db.ErroNumero ? db.ErroNumero : erro::GENERICO, db.ErroDescricao);
    } catch (const std::exception& e) {
        if (emTransacao) db.DesfazerTransacao();
        registrar(e, DESABILITAR + "Fun_Executar_Comando");
        ui().mensagem("Não foi possível fazer as alterações!", Icone::Erro);
        return -1;
    }
    ui().mensagem("Nº de notas alteradas: " + std::to_string(alterados), Icone::Informacao);
    return alterados;
}

}  // namespace zelta
