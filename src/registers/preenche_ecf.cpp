#include "registers/preenche_ecf.h"

#include <exception>
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {
const char* const ROTINA = "Modulo_SPED.Sub_Preenche_Tbl_ECF";
const char* const NAO_REGISTRADAS =
    "FROM TABELA_REDUCAOZ "
    "WHERE TABELA_REDUCAOZ.NUMSERIE NOT IN(SELECT NUMSERIE FROM TABELA_SPED_ECF "
    "WHERE NUMSERIE IS NOT NULL GROUP BY NUMSERIE) ";
// (A null serial on either side would make NOT IN let everything or nothing through.)
}  // namespace

bool Sub_Preenche_Tbl_ECF(Camada_BaseDados& db, bool preencher, const std::string& marca,
                          const std::string& modelo, const std::string& numSerie, long numEcf, long numLoja,
                          const std::string& versao) {
    try {
        if (preencher) {
            auto rs = db.CONSULTA_Carregar(std::string("SELECT NUMSERIE ") + NAO_REGISTRADAS +
                                               "AND NUMSERIE IS NOT NULL GROUP BY NUMSERIE",
                                           true);
            if (!rs || rs->vazio()) return true;
            return db.COMANDO_Executar(
                std::string("INSERT INTO TABELA_SPED_ECF(NUMSERIE, MARCAIMPRESSORA, MODELOIMPRESSORA, NUMECF, "
                            "NUMLOJA, VERSAOIMPRESSORA) "
                            "SELECT NUMSERIE, MAX(MARCAIMPRESSORA), MAX(MODELOIMPRESSORA), MAX(NUMECF), "
                            "MAX(NUMLOJA), MAX(VERSAOIMPRESSORA) ") +
                    NAO_REGISTRADAS + "AND NUMSERIE IS NOT NULL GROUP BY NUMSERIE",
                true);
        }
        db.EDITAR_Limpar();
        db.EDITAR_CampoValor("NUMSERIE", numSerie, CAMPO_TEXTO);
        db.EDITAR_CampoValor("MARCAIMPRESSORA", marca, CAMPO_TEXTO);
        db.EDITAR_CampoValor("MODELOIMPRESSORA", modelo, CAMPO_TEXTO);
        db.EDITAR_CampoValor("NUMECF", std::to_string(numEcf), CAMPO_NUMERO);
        db.EDITAR_CampoValor("NUMLOJA", std::to_string(numLoja), CAMPO_NUMERO);
        db.EDITAR_CampoValor("VERSAOIMPRESSORA", versao, CAMPO_TEXTO);
        return db.EDITAR_Executar_INSERT("TABELA_SPED_ECF", true);
    } catch (const ErroBanco& e) {
        if (!preencher && e.numero == erro::CHAVE_DUPLICADA) return true;
        Sub_MsgErr_GravaLog(e.numero, e.what(), ROTINA);
    } catch (const std::exception& e) {
        Sub_MsgErr_GravaLog(erro::GENERICO, e.what(), ROTINA);
    }
    db.EDITAR_Limpar();
    return false;
}

}  // namespace zelta
