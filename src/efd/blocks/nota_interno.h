#pragma once
// Inside of the document loader, shared by its two halves: nota.cpp reads the rows (the
// statements, the batches of Antecipar, the cached statements of Carregar) and
// nota_montagem.cpp builds a ClassNota from a header row and its item rows (counterpart,
// normalisations of the file). Nothing here is used outside them.
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "db/camada_basedados.h"
#include "db/leitura_paralela.h"
#include "efd/blocks/nota.h"

namespace zelta {

// Internal pieces of the loader (a named namespace: the loader's state holds them).
namespace nota_detalhe {

const char* const R_CARREGAR = "ClassNota.Carregar_Nota";
const char* const R_DESTINATARIO = "ClassNota.Fun_Get_Destinatario";

inline const Valor& nulo() {
    static const Valor v;
    return v;
}

// Column positions of a result, looked up once per result rather than once per cell.
template <size_t N>
struct Posicoes {
    int pos[N];
    Posicoes(const Colunas& c, const char* const (&nomes)[N]) {
        for (size_t i = 0; i < N; ++i) pos[i] = c.indice(nomes[i]);
    }
    const Valor& operator()(const std::vector<Valor>& linha, size_t campo) const {
        int p = pos[campo];
        return p < 0 || p >= static_cast<int>(linha.size()) ? nulo() : linha[static_cast<size_t>(p)];
    }
};

// ---- header columns
enum CampoCab {
    H_LINK, H_TIPO, H_NUMERO, H_SERIE, H_DIA, H_DATA_NF_COMPRA, H_DATA_INCLUSAO, H_CLIENTE,
    H_FORNECEDOR, H_UNIDADE_NEGOCIO, H_TIPO_NOTA, H_CFOP, H_SITUACAO, H_TIPO_IMPRESSAO, H_CHAVENFE,
    H_STATUSNFE, H_ERRONFE, H_PROTOCOLONFE, H_JUSTIFICATIVA, H_NUMERO_ECF, H_VALOR, H_DESCONTO,
    H_FRETE, H_SEGURO, H_DESPACESS, H_FORMAPGTO, H_FUNCIONARIO, H_TRANSPORTADORA,
    H_FRETEDESTINATARIO, H_BASE_ICM, H_VALOR_ICM, H_BASE_ICM_ST, H_VALOR_ICM_ST, H_VALOR_IPI,
    H_BASE_PIS, H_VALOR_PIS, H_BASE_COFINS, H_VALOR_COFINS, H_VALOR_ISS, H_IR, H_DADOSADICIONAIS,
    H_N_NATUREZA, H_N_ENTRADA, H_N_DESCRICAO, H_N_TERCEIROS, H_QTD
};
const char* const NOMES_CAB[H_QTD] = {
    "LINK", "TIPO", "NUMERO", "SERIE", "DIA", "DATA_NF_COMPRA", "DATA_INCLUSAO", "CLIENTE",
    "FORNECEDOR", "UNIDADE_NEGOCIO", "TIPO_NOTA", "CFOP", "SITUACAO", "TIPO_IMPRESSAO", "CHAVENFE",
    "STATUSNFE", "ERRONFE", "PROTOCOLONFE", "JUSTIFICATIVA", "NUMERO_ECF", "VALOR", "DESCONTO",
    "FRETE", "SEGURO", "DESPACESS", "FORMAPGTO", "FUNCIONARIO", "TRANSPORTADORA",
    "FRETEDESTINATARIO", "BASE_ICM", "VALOR_ICM", "BASE_ICM_ST", "VALOR_ICM_ST", "VALOR_IPI",
    "BASE_PIS", "VALOR_PIS", "BASE_COFINS", "VALOR_COFINS", "VALOR_ISS", "IR", "DADOSADICIONAIS",
    "NOTAS_NATUREZA", "NOTAS_ENTRADA", "NOTAS_DESCRICAO", "NOTAS_TERCEIROS"};

// ---- item columns (TABELA_NOTA2 and its product)
enum CampoItem {
    I_LINK, I_ITEM, I_CODIGO, I_UNIDADENANOTA, I_QUANTIDADE, I_VALOR, I_DESCONTO, I_RATEIO_FRETE,
    I_RATEIO_DESPACESS, I_CFOP, I_CST_ICM, I_BASE_ICM, I_ALIQ_ICM, I_VALOR_ICM, I_BASE_ICM_ST,
    I_ALIQ_ICM_ST, I_VALOR_ICM_ST, I_CST_IPI, I_BASE_IPI, I_ALIQ_IPI, I_VALOR_IPI, I_CST_PIS,
    I_BASE_PIS, I_ALIQ_PIS, I_VALOR_PIS, I_CST_COFINS, I_BASE_COFINS, I_ALIQ_COFINS,
    I_VALOR_COFINS, I_LISTA_SERVICO, I_PRO_CODIGO, I_PRO_TIPO, I_PRO_DESCRICAO,
    I_PRO_DESCRICAO_REDUZIDA, I_PRO_NCM, I_PRO_UNIDADE, I_PRO_LISTA_SERVICO, I_PRO_COD_NAT,
    I_PRO_GRP_NAT, I_PRO_CST_PIS_ENT, I_PRO_ALIQ_PIS_ENT, I_PRO_CST_COFINS_ENT,
    I_PRO_ALIQ_COFINS_ENT, I_PRO_VALOR_PIS, I_PRO_VALOR_COFINS, I_CODIGO_CONTA, I_QTD
};
const char* const NOMES_ITEM[I_QTD] = {
    "LINK", "ITEM", "CODIGO", "UNIDADENANOTA", "QUANTIDADE", "VALOR", "DESCONTO", "RATEIO_FRETE",
    "RATEIO_DESPACESS", "CFOP", "SITUACAO_TRIBUTARIA_ICM", "BASE_ICM", "ALIQUOTA_ICM", "VALOR_ICM",
    "BASE_ICM_ST", "ALIQUOTA_ICM_ST", "VALOR_ICM_ST", "SITUACAO_TRIBUTARIA_IPI", "BASE_IPI",
    "ALIQUOTA_IPI", "VALOR_IPI", "SITUACAO_TRIBUTARIA_PIS", "BASE_PIS", "ALIQUOTA_PIS", "VALOR_PIS",
    "SITUACAO_TRIBUTARIA_COFINS", "BASE_COFINS", "ALIQUOTA_COFINS", "VALOR_COFINS",
    "LISTA_SERVICO", "PRO_CODIGO", "PRO_TIPO_DO_PRODUTO", "PRO_DESCRICAO",
    "PRO_DESCRICAO_REDUZIDA", "PRO_NCM", "PRO_UNIDADE", "LISTA_SERVICO_PRO", "PRO_COD_NAT",
    "PRO_GRP_NAT", "PRO_CST_PIS_ENTRADA", "PRO_ALIQ_PIS_ENTRADA", "PRO_CST_COFINS_ENTRADA",
    "PRO_ALIQ_COFINS_ENTRADA", "PRO_VALOR_PIS", "PRO_VALOR_COFINS", "CFOP_CODIGO_CONTA"};

// The counterpart of a document, as read from its register row.
struct Contraparte {
    bool achado = false;
    std::string cnpj, cpf, nome, ie, endereco, numero, complemento, bairro, cidade, uf, cep, pais,
        telefone, email;
};

}  // namespace nota_detalhe

// The loader's state: its prepared statements, the batch of Antecipar and the counterparts
// already read.
struct CarregadorNotas::Impl {
    bool conferido = false;
    bool temCfopConta = false;
    std::unique_ptr<Comando> cabecalho, cabecalhoLote, itensLote, cliente, fornecedor, unidade,
        listaServico;
    std::map<std::string, std::unique_ptr<Comando>> itensPorOrdem;

    // A batch's rows: headers, items (by document and item) and where each document's are.
    struct Faixa { size_t cab; size_t ini; size_t qtd; };
    struct Lote {
        std::unique_ptr<RowSet> cab, itens;
        std::unique_ptr<nota_detalhe::Posicoes<nota_detalhe::H_QTD>> posCab;
        std::unique_ptr<nota_detalhe::Posicoes<nota_detalhe::I_QTD>> posItens;
        std::unordered_map<long, Faixa> faixas;
    };
    // The batch read by Antecipar, and the one before it, freed by the next read ahead in its
    // own thread rather than by the thread that builds the lines.
    Lote lote, anterior;

    // The batch statements' text, a marker per document of a batch, made on the program's
    // connection: prepared there (Antecipar) and on each slot of the reads ahead.
    std::string sqlCabLote, sqlItensLote;
    void prepararTextos(Camada_BaseDados& db, size_t tamanho);
    // The reads ahead (LerAdiante). Each slot is a connection of its own with the batch
    // statements prepared on it (a list written into the text would be compiled anew for each
    // batch), and at most one batch on its way. The batches asked wait in the order asked.
    bool semAdiante = false;   // not possible or failed once: read on the program's connection
    struct Vaga {
        std::unique_ptr<ConexaoLeitura> conexao;
        std::unique_ptr<Comando> cab, itens;   // let go before the connection
    };
    struct Pedido {
        Vaga* vaga;
        std::vector<long> links;
        std::future<Lote> lote;
    };
    // The slots are declared before the batches on their way: those are waited for first.
    std::vector<std::unique_ptr<Vaga>> vagas;
    std::deque<Pedido> pedidos;
    // Before the program's connection writes: a reader of another connection would hold the
    // write back (SQLite) or read what it is about to change.
    void esperarAdiante() {
        for (Pedido& p : pedidos)
            if (p.lote.valid()) p.lote.wait();
    }
    // Lets go of every slot and what is on its way: the rest is read on the program's connection.
    void desistirAdiante() {
        esperarAdiante();
        pedidos.clear();
        vagas.clear();
        semAdiante = true;
    }

    // Counterparts already read (a customer buys many times in a period).
    std::unordered_map<long, nota_detalhe::Contraparte> cacheCli, cacheFor, cacheUn;
};

namespace nota_detalhe {

// Builds the document from its header row and its `qtd` item rows from `ini` (Carregar_Nota's
// rules); reads the counterpart through the loader's statements and caches.
bool montar(Camada_BaseDados& db, const ParametrosCarga& p, CarregadorNotas::Impl& m, ClassNota& n,
            const std::vector<Valor>& cab, const Posicoes<H_QTD>& pc, const RowSet& itens,
            const Posicoes<I_QTD>& pi, size_t ini, size_t qtd, const std::string& unidade);

}  // namespace nota_detalhe

}  // namespace zelta
