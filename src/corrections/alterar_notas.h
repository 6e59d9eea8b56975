#pragma once
// Correction of one note and its items before generation: the note found by number (several
// notes of one number offered in turn), its items as grid texts (Brazilian format), each edited
// cell checked at once, the totals recomputed from the items, a full check before saving, and
// the note with all its items written in one transaction with bound parameters.
// The screen holds no rule: it shows the texts kept here and calls these methods.
#include <array>
#include <string>
#include <vector>

#include "base/currency.h"
#include "base/data.h"
#include "db/camada_basedados.h"

namespace zelta {

class TabelaCFOP;

// Grid columns of an item (0..34); 26..31 are hidden, 0..5 locked.
namespace ColunaItem {
enum : int {
    Item = 0, Codigo, Descricao, Quantidade, ValorUnitario, ValorTotal,
    Cfop = 6, CstIcms, AliqIcms, BaseIcms, ValorIcms, AliqIcmsSt, BaseIcmsSt, ValorIcmsSt,
    CstIpi = 14, AliqIpi, BaseIpi, ValorIpi,
    CstPis = 18, AliqPis, BasePis, ValorPis,
    CstCofins = 22, AliqCofins, BaseCofins, ValorCofins,
    Link = 26, Alterado, RateioFrete, RateioSeguro, RateioDespAcess, RateioRetencao,
    BaseStRet = 32, AliqStRet, ValorStRet,
    Total = 35
};
}
// The visible heading of a column ("" for the hidden ones).
const char* TituloColunaItem(int coluna);
bool ColunaItemOculta(int coluna);
bool ColunaItemBloqueada(int coluna);

struct TotaisNota {
    Currency valor, baseIcm, valorIcm, baseIcmSt, valorIcmSt, valorIpi, basePis, valorPis, baseCofins,
        valorCofins;
};

// A note as found by the search, with the counterpart's computed columns.
struct NotaAlteracao {
    long long link = 0;
    long long numero = 0;
    int tipo = 0;
    Data dia;
    std::string participante;      // counterpart's name
    std::string cnpj;              // counterpart's CNPJ/CPF
    std::string cnpjEmitente;      // "SEM CNPJ/CPF" when unknown
    bool entrada = false;
    std::string emissao;           // "Própria" or "Terceiro"
    int tipoImpressao = 0;
    bool importacao = false;
    bool csosn = false;            // counterpart in Simples Nacional: the ICMS column holds a CSOSN
    bool mesmaUF = false;          // counterpart in RS
    std::string chave;             // trimmed
    std::string dataCompra;        // DATA_NF_COMPRA "dd/mm/yyyy", "" when null
    std::string serie;
    std::string cfop;              // as stored
    std::string frete;             // FRETEDESTINATARIO
    std::string justificativa;
    TotaisNota totais;             // as stored
};

using LinhaItemNota = std::array<std::string, ColunaItem::Total>;

// Header fields as the screen edits them.
struct CabecalhoNota {
    std::string chave, serie, dataEmissao, cfop, frete, origem, destino;
};

// Whether a CFOP (any format) is a transport service (ends in 351..356 or 360).
bool CfopTransporte(const std::string& cfop);
// Origin and destination municipality codes kept in JUSTIFICATIVA as "ddddddd-ddddddd";
// both empty when the text has another form.
std::pair<std::string, std::string> MunicipiosTransporte(const std::string& justificativa);
// An entry's CFOP as the company receives it: the supplier's outgoing CFOP converted, its
// first digit 5/6/7 made 1/2/3, shown d.ddd.
std::string CfopEntrada(const std::string& cfop, const std::string& cstIcms);

// One cent per item: true when the typed value is too far from the computed one (or nothing
// could be computed).
bool Fun_Tolerancia(Currency calculado, Currency informado, int itens);
// Whether a PIS ("PIS") or COFINS ("COFINS") rate suits the CST, against the rate tables of the
// program's database. CSTs as plain numbers.
bool Fun_Verifica_Aliquota_Pis_Cofins(Camada_BaseDados& sped, int cst, Currency aliquota, const std::string& tributo);

// The codes of one TABELA_STATUS reference, by code: (code, description). Empty on failure
// (reported under frm_Selecionar_CST.Carregar).
std::vector<std::pair<std::string, std::string>> ListarCST(Camada_BaseDados& db, const std::string& referencia);

class AlteracaoNotas {
public:
    // `tabela` nullptr: the program's CFOP table.
    AlteracaoNotas(Camada_BaseDados& db, Camada_BaseDados& sped, const TabelaCFOP* tabela = nullptr);

    // The notes of a number, as the search finds them; false on a database error.
    bool Fun_Buscar_Dados(long long numero, std::vector<NotaAlteracao>& notas);
    // The whole search of the screen: asks to save a changed note first, says when none is found,
    // offers each of several notes in turn, loads the chosen one. True when a note was loaded.
    bool Buscar(const std::string& numeroDigitado);

    bool carregada() const { return carregada_; }
    bool alterada() const { return alterada_; }
    void marcarAlterada() { alterada_ = true; }
    const NotaAlteracao& nota() const { return nota_; }
    CabecalhoNota& cabecalho() { return cab_; }
    std::vector<LinhaItemNota>& itens() { return itens_; }
    bool transporte() const { return transporte_; }
    const TotaisNota& totais() const { return totais_; }   // as last computed
    Currency novoTotal() const { return totais_.valor; }
    // The TABELA_STATUS reference of a CST column for this note ("PIS-ENTRADA", "CSOSN" ...).
    std::string referenciaCST(int coluna) const;
    // The summary lines the screen shows.
    std::vector<std::string> resumo() const;

    // The check of one edited cell (messages shown); a value out of tolerance may be replaced
    // by the computed one. Marks the item and the note changed when it passes. On the first
    // item of a note with more items, a passing change offers to copy it to every item.
    bool CriticarCelula(int linha, int coluna);
    // Copy question for the first item's columns; true when the value was copied.
    bool Sub_Preencher_Todos_Itens(int linha, int coluna);
    // The header CFOP's check (same rules as an item's).
    bool CriticarCfopCabecalho();
    bool Fun_Verifica_CFOP(const std::string& cfop) const;
    // The header CFOP lookup: a CFOP of the note's direction (entry 1/2, import 3, outgoing 5/6)
    // that is an individual CFOP of the table is accepted; otherwise, when something was typed,
    // it is said so and the picker is offered; a picked CFOP replaces it as d.ddd.
    bool Fun_Valida_CFOP_Notas(std::string& cfop);
    bool Fun_Valida_CST(const std::string& cst, const std::string& referencia);

    void Fun_Calcular();
    bool Fun_Critica_Todos();
    // Save button: check, recompute, ask, write. True when written (the screen is then cleared).
    bool Gravar();
    bool Fun_Gravar_Alteracoes();
    void Limpar();

private:
    std::string verificarCelula(int linha, int coluna, bool todos);
    std::string verificarCfop(const std::string& texto) const;
    void carregar(const NotaAlteracao& n);
    bool Fun_Preencher_Grid();

    Camada_BaseDados& db_;
    Camada_BaseDados& sped_;
    const TabelaCFOP* tabela_;
    NotaAlteracao nota_;
    CabecalhoNota cab_;
    std::vector<LinhaItemNota> itens_;
    TotaisNota totais_;
    bool carregada_ = false, alterada_ = false, transporte_ = false;
};

}  // namespace zelta
