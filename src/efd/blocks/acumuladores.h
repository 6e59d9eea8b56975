#pragma once
// Period accumulators of the PIS/COFINS assessment. Blocks C and D hand every item to them
// while they write the documents; block M turns them into its records at the end of the run,
// so the file is never read back.
//
// Life cycle: Sub_Zera_Acumuladores at the start of block C (everything but the adjustment
// lists), Sub_Zera_Ajustes at the start of every run (the run reset). Lists keep the order in
// which their keys first appear. Amounts are Currency; "added rounded" means rounded to two
// decimals (half away from zero) before it is added.
//
// Errors are reported under the routine names the rest of the program knows
// ("ModuloLocal.Fun_Soma_Credito_Periodo" ...); the operations then answer false (or "-1") and
// the feeding block stops.
#include <string>
#include <unordered_map>
#include <vector>

#include "base/currency.h"

namespace zelta {

class Camada_BaseDados;
class ClassNota;

// One row of TABELA_OPER_GER_CRED (Sped.db): a credit base nature code and its CFOPs, each
// four digits between ";" (";1251;1252;").
struct OperacaoGeradoraCredito {
    std::string codigo;   // COD_OPER_GER_CRED, "04", "12", "13" ...
    std::string cfops;
};

// The credit CFOP table as the run read it (ExecucaoSPED::tabelaCredito): the rows in key
// order, and for each CFOP the first row that lists it (the answer of
// CodigoBaseCalculoCredito).
struct TabelaCreditoRun {
    bool carregada = false;
    bool falhou = false;   // reported once; the run then finds no credit CFOP
    bool definida = false; // given by Definir_Operacoes_Geradoras_Credito, not read
    std::vector<OperacaoGeradoraCredito> linhas;
    std::unordered_map<std::string, size_t> primeiraLinha;
    Camada_BaseDados* sped = nullptr;   // where it is read; nullptr: the program's Sped.db (bancoSped())
};

// Credit base detail (source of M100/M105, M500/M505: block M gives each base to the credit
// types of the kinds of revenue its CST is linked to): key (NAT_BC_CRED, CST of PIS, rate).
struct DetalheBaseCredito {
    std::string natBcCred;
    int cst = 0;            // the PIS CST of the item, also in the COFINS list
    Currency aliquota;      // four decimals
    Currency base;
    bool importacao = false;  // CFOP 3xxx: under the import credit types (x08), kept apart
};

// Credit totals: key (COD_CRED, rate to four decimals). Block M reads only whether there is a
// credit; the lines come from the detail.
struct TotalCredito {
    std::string codCred;    // "101", "102", "106", "201", "206", "301"
    Currency aliquota;
    Currency base;
    Currency valor;
    int cst = 0;            // CST of the first item of the entry
};

// Contribution totals (source of M210/M610): key (COD_CONT, rate to two decimals), or, for
// the contribution by quantity (CST 03), (COD_CONT, amount per unit).
struct TotalContribuicao {
    std::string codCont;    // "01", "02", "03", "31", "32", "51", "53"
    Currency aliquota;      // rounded to two decimals: the key and the rate written
    Currency receita;
    Currency base;
    bool porQuantidade = false;
    Currency quantidade;     // three decimals
    Currency aliquotaQuant;  // amount per unit, four decimals
};

// Revenue without contribution (source of M400/M800): key the PIS CST.
struct TotalReceitaNaoTributada {
    int cstPis = 0;
    Currency receitaPis;
    int cstCofins = 0;      // COFINS CST of the first item
    Currency receitaCofins;
};

// Its detail by nature of revenue (source of M410/M810): key (PIS CST, NAT_REC "000").
struct DetalheReceitaNaoTributada {
    int cstPis = 0;
    std::string natRec;
    Currency receitaPis;
    Currency receitaCofins;
};

// One adjustment of the contribution (M220/M620), one per sales return.
struct AjusteContribuicao {
    std::string indAj;      // "0" reduction
    Currency vlAj;
    std::string codAj;      // "06"
    std::string numDoc;
    std::string descrAj;
    std::string dtRef;      // ddmmyyyy
};

struct AcumuladoresApuracao {
    std::vector<DetalheBaseCredito> baseCreditoPis, baseCreditoCofins;
    std::vector<TotalCredito> creditoPis, creditoCofins;
    std::vector<TotalContribuicao> contribuicaoPis, contribuicaoCofins;
    std::vector<TotalReceitaNaoTributada> receitaNaoTributada;
    std::vector<DetalheReceitaNaoTributada> receitaNaoTributadaDetalhe;
    // Taxed gross revenue: the two totals always receive the same amounts.
    Currency receitaBrutaTributadaPis, receitaBrutaTributadaCofins;
    // Exports (CFOP 7xxx) among the revenue without contribution: the apportionment of common
    // credits tells them apart from the domestic non-taxed revenue.
    Currency receitaExportacao;
    std::vector<AjusteContribuicao> ajustesPis, ajustesCofins;
    Currency totalAjustesPis, totalAjustesCofins;
};

// The accumulators of the current run.
AcumuladoresApuracao& acumuladores();

// Start of block C: every accumulator but the adjustments emptied; the credit CFOP table is
// read again (once) at its next use, so changes made between runs are seen.
void Sub_Zera_Acumuladores();
// Start of the run: the adjustment lists emptied and their totals zero.
void Sub_Zera_Ajustes();

// ---- credit-generating operations (TABELA_OPER_GER_CRED), held in memory for the run
// Where the table is read from; nullptr (the default) is the program's Sped.db (bancoSped()).
// When that is not open, the first use in the run reports the error.
void Definir_Base_Sped_Credito(Camada_BaseDados* sped);
// Reads the table now ("SELECT COD_OPER_GER_CRED, CFOP FROM TABELA_OPER_GER_CRED", in key
// order). False (reported under `rotina`) when it cannot be read.
bool Carregar_Operacoes_Geradoras_Credito(const std::string& rotina = "ModuloLocal.Fun_CFOP_Gerador_Credito");
// Uses these rows instead of reading the table, until another source is set (tests).
void Definir_Operacoes_Geradoras_Credito(std::vector<OperacaoGeradoraCredito> linhas);

// ---- codes
// COD_CRED of an entry item from its CST (50 to 56, 60 to 67) and rate; empty for other CSTs.
// The group follows the kind of revenue the CST links the credit to (51 and 61 non-taxed
// domestic: 2xx; 52 and 62 export: 3xx; a common credit the first of its kinds). Presumed
// credits are x06; an import (CFOP 3xxx) gets the import type of its group (108, 208, 308).
std::string Fun_Codigo_Credito(int cst, Currency aliquota, bool importacao = false);
// COD_CONT of a sale: `aliquotaBasicaCumulativa` is "0,65" for PIS, "3,00" for COFINS.
std::string Fun_Codigo_Contribuicao(int cstPis, Currency aliquota, const std::string& aliquotaBasicaCumulativa);
// CST in the credit groups (50 to 56, 60 to 67).
bool Fun_CST_Credito(int cst);

// A sale under substitution (CST 05) stored without a rate is kept as CST 05 with base 0 at the
// basic cumulative rate (0,65 PIS, 3,00 COFINS) and no tax, and is totalled in M210/M610 (code
// 31), never as revenue without contribution. Other CSTs and rates are left as they are.
void Fun_CST05_Sem_Aliquota(int cst, bool pis, Currency& aliquota, Currency& base, Currency& valor);
void Fun_CST05_Sem_Aliquota(int cst, bool pis, Currency& aliquota, Currency& base);

// ---- operations fed by blocks C and D
// The credit base nature (COD_OPER_GER_CRED) the table gives the CFOP; empty when none.
std::string Fun_Natureza_Credito_CFOP(const std::string& cfop);
// True when the CFOP (four digits) generates credit.
bool Fun_CFOP_Gerador_Credito(const std::string& cfop);
// Credit base detail and credit totals of one entry item. False on failure.
bool Fun_Acumula_Credito_Item(int cstPis, Currency basePis, Currency aliquotaPis, Currency valorPis,
                              int cstCofins, Currency baseCofins, Currency aliquotaCofins,
                              Currency valorCofins, const std::string& cfop);
// Credit base nature code of the CFOP (adding the bases to the detail); "-1" on error.
std::string CodigoBaseCalculoCredito(const std::string& cfop, Currency basePis, Currency baseCofins,
                                     int cstPis, Currency aliquotaPis, Currency aliquotaCofins);
bool Fun_Soma_Credito_Periodo(int cstPis, Currency basePis, Currency aliquotaPis, Currency valorPis,
                              int cstCofins, Currency baseCofins, Currency aliquotaCofins,
                              Currency valorCofins, bool importacao = false);
// Contribution totals of a taxed sale.
bool Fun_Receita_por_Aliquota_Basica(Currency aliquotaPis, Currency aliquotaCofins, Currency receita,
                                     Currency basePis, Currency baseCofins, int cstPis);
// The contribution by quantity (CST 03): the quantity a per-unit amount applies to is the
// quantity sold rounded up to a whole unit, as the recalculation of the items takes it.
Currency Fun_Quantidade_Base_Unidade(double quantidade);
// quantity × amount per unit, rounded to cents (half away from zero).
Currency Fun_Valor_Quantidade(Currency quantidade, Currency aliquotaQuant);
// Contribution totals of one tax of a sale by quantity (COD_CONT 03, or 53 in the cumulative
// regime).
bool Fun_Receita_por_Unidade(bool pis, Currency receita, Currency quantidade, Currency aliquotaQuant);
// A sale with CST 03 on either tax: the contribution by quantity of that tax (or taxes) and the
// taxed gross revenue. `quantidade` is already in whole units.
bool Fun_Receita_Venda_por_Unidade(Currency receita, int cstPis, int cstCofins, Currency quantidade,
                                   Currency valorUnidadePis, Currency valorUnidadeCofins);
// Revenue of a sale, taxed or not. `natRec` is the product's nature-of-revenue code (may be empty).
bool pSomaReceitaBruta(Currency receita, int cstPis, int cstCofins, const std::string& natRec,
                       Currency aliquotaPis, Currency aliquotaCofins, Currency basePis, Currency baseCofins);
// An export's value (rounded), already added as revenue without contribution.
void Sub_Soma_Receita_Exportacao(Currency receita);
// Adds a taxed sale's value (rounded) to both taxed gross revenue totals (block C items).
void Sub_Soma_Receita_Bruta_Tributada(Currency receita);
// Reduction adjustments of a sales return: one PIS and one COFINS entry with the sums of the
// item values (each rounded to two decimals as it is added).
void Sub_Grava_Ajustes(const ClassNota& nota);
void Sub_Grava_Ajustes(long numeroDocumento, const std::string& dataInclusao,
                       const std::vector<Currency>& valoresPis, const std::vector<Currency>& valoresCofins);

}  // namespace zelta
