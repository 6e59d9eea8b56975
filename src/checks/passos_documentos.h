#pragma once
// What the document and fiscal-printer steps of the check run share: the period filter of a
// step and the end of a reporting step.
#include <map>
#include <string>
#include <vector>

#include "checks/contexto_critica.h"
#include "checks/filtro_periodo.h"

namespace zelta {

inline constexpr const char* CRLF_RELATORIO = "\r\n";

inline FiltroPeriodo filtroDoPasso(const ContextoCritica& c, const std::string& unidades) {
    return {c.db, c.run, unidades};
}

// A reporting step's end: its section when it found something (and then it fails), and "OK!"
// on its progress line when it has one.
bool concluirPasso(ContextoCritica& c, const std::string& titulo, const std::string& intro, const std::string& corpo,
                   bool comProgresso = true);

// The period's documents of the units that reach the file: not cancelled, confirmed, of the
// document kinds the run writes.
std::string Condicao_Documentos_Do_Periodo(const FiltroPeriodo& f);
// Purchases, notes of the other party and entries, as the negative-amount steps select them
// (needs TABELA_NOTAS joined), followed by the period.
std::string Condicao_Compras(const FiltroPeriodo& f);
// Documents of the period that should have items and have none (TABELA_NOTA2 left-joined).
std::string Condicao_Notas_Sem_Itens(const FiltroPeriodo& f);
// The period's fiscal coupons.
std::string Condicao_Cupons(const FiltroPeriodo& f);
// The period's import notes.
std::string Condicao_Importacoes(const FiltroPeriodo& f);
// The period's purchases, cancelled or not.
std::string Condicao_Compras_Do_Periodo(const FiltroPeriodo& f);
// What the file cannot take in a product's register row (code, description, unit, NCM, nature
// code): the report's lines, empty when nothing.
std::string Problemas_Cadastro_Produto(const std::vector<Valor>& linha);

// The invalid-data check of the documents (Fun_Verifica_Dados_Notas) over a read of the
// period's documents in their order, each followed by its items: the read's first columns are
// colunas() (documents, then items) over TABELA_NOTA1 with juncoes() and the items joined;
// each row is passed in, with whether its document is one the check looks at and whether its
// item is (not cancelled). fim() answers the report's body.
class LeituraDadosNotas {
public:
    explicit LeituraDadosNotas(Camada_BaseDados& db);
    static std::string colunas();
    static std::string juncoes();
    void linha(const Leitor& l, bool itemAtivo);
    std::string fim();

    struct TipoOperacao {
        bool entrada = false;
        long remetente = 0;   // 0 customer, 1 supplier, 2 business unit
    };

private:
    void fecharNota();
    std::map<long long, TipoOperacao> tipos_;
    std::string corpo_, problemas_;
    std::vector<Valor> cabecalho_;   // number, series, day and link of the current document
    bool emNota_ = false;
    long long notaAtual_ = 0;
};

}  // namespace zelta
