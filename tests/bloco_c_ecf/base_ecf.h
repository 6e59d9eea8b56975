#pragma once
// A business database with the whole schema on SQLite or on the test server, two business
// units of March 2024, the accountant, the sales account and a few products, with writers for
// printers, closings, coupons, model 02 notes and bills. gerar() runs the whole generation of
// the month and reads the file back.
#include <map>
#include <string>
#include <vector>

#include "base/interacao.h"
#include "db/camada_basedados.h"
#include "efd/execucao.h"
#include "efd/geracao.h"
#include "efd/leitor_arquivo_efd.h"
#include "support/banco_teste.h"

namespace zelta::teste {

using Campos = std::map<std::string, std::string>;

// One item of a document: product, value and the PIS/COFINS treatment.
struct ItemTeste {
    std::string codigo;
    std::string valor;                  // SQL number
    int cst = 1;
    std::string aliqPis = "1.65", aliqCofins = "7.6";
    std::string basePis, valorPis, baseCofins, valorCofins;   // empty: computed from valor and rates
    Campos extra;                       // other columns (SQL literals)
};

struct ArquivoGerado {
    RetornoGeracao retorno;
    std::vector<std::string> linhas;    // without CR LF
    LeitorArquivoEfd leitor;

    // The lines of these records (by prefix "|C4" ...), in file order.
    std::vector<std::string> doBloco(const std::string& prefixo) const;
    // The value of a field of every record of a type.
    std::vector<std::string> campos(const std::string& reg, const std::string& campo) const;
};

class BaseEcf {
public:
    explicit BaseEcf(Motor motor);
    ~BaseEcf();
    BaseEcf(const BaseEcf&) = delete;
    BaseEcf& operator=(const BaseEcf&) = delete;

    bool disponivel() const { return base_.disponivel(); }

private:
    BaseVazia base_;

public:
    Camada_BaseDados db;
    InteracaoRoteirizada ui;

    std::string txt(const std::string& s) const { return db.Con_Texto(s); }
    std::string data(int dia, int mes = 3, int ano = 2024, int h = 0, int mi = 0) const;
    void inserir(const std::string& tabela, const Campos& campos);
    void executar(const std::string& sql);
    std::string valor(const std::string& sql);   // first column of the first row, "<nulo>" / "<nenhum>"

    // A product of the register with its sales CST and rates.
    void produto(const std::string& codigo, int cst, const char* pis, const char* cofins, const char* natRec = "NULL");
    // A printer of the register.
    void impressora(const std::string& serie, const std::string& modelo, const std::string& cooReinicio);
    // A Redução Z closing of unit 1 with all totalizers 0; `campos` overrides (SQL literals).
    void reducao(const std::string& serie, int dia, Campos campos);
    // A coupon of unit 1 (TIPO 1, TIPO_IMPRESSAO 2) of the printer on the day, 10:00.
    void cupom(long link, const std::string& numeroEcf, int dia, const std::vector<ItemTeste>& itens,
               Campos cab = {});
    // A header with its items; `cab` holds every column but LINK.
    void documento(long link, Campos cab, const std::vector<ItemTeste>& itens);

    // The generation of March 2024 (run on 15/04/2024) with these document kinds.
    ArquivoGerado gerar(const OpcoesGeracao& opcoes);
    // The run state for calling one block C writer alone: March 2024, unit 1, its output
    // opened in the temporary folder (read back with linhasEscritas()).
    void prepararExecucao(const OpcoesGeracao& opcoes = {});
    std::vector<std::string> linhasEscritas();

    const std::string& pasta() const { return base_.pasta(); }

private:
    std::string arquivoAvulso_;
};

// Options by the letters of the file name: V sales, E entries, C purchases, K coupons, N model 02.
OpcoesGeracao Opcoes(const std::string& letras);

// The texts the run showed, one a line (for failure messages).
std::string mensagens(const BaseEcf& b);
// The whole run wrote its file and the file reads back valid.
void conferirGerado(const BaseEcf& b, const ArquivoGerado& a);

}  // namespace zelta::teste

#define BASE_ECF(b)                   \
    zelta::teste::BaseEcf b(GetParam()); \
    if (!b.disponivel()) GTEST_SKIP() << "ZELTA_TEST_PG não definido: variante PostgreSQL omitida"
