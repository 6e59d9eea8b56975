// The document loader: the statements that read headers and items, in batches (Antecipar)
// or one document at a time; the rows become a ClassNota in nota_montagem.cpp.
#include "efd/blocks/nota.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <future>
#include <stdexcept>

#include "base/data.h"
#include "base/interacao.h"
#include "base/sessao.h"
#include "base/texto.h"
#include "db/camada_basedados.h"
#include "db/leitura_paralela.h"
#include "efd/blocks/nota_interno.h"
#include "efd/execucao.h"
#include "efd/geracao.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace nota_detalhe {

// The item columns of the contract of TABELA_NOTA2 are listed one by one: an item row is
// read millions of times in a generation and the carried-through columns are never used.
const char* const SELECT_ITENS =
    "SELECT TABELA_NOTA2.LINK, TABELA_NOTA2.ITEM, TABELA_NOTA2.CODIGO, TABELA_NOTA2.UNIDADENANOTA, "
    "TABELA_NOTA2.QUANTIDADE, TABELA_NOTA2.VALOR, TABELA_NOTA2.DESCONTO, TABELA_NOTA2.RATEIO_FRETE, "
    "TABELA_NOTA2.RATEIO_DESPACESS, TABELA_NOTA2.CFOP, TABELA_NOTA2.SITUACAO_TRIBUTARIA_ICM, "
    "TABELA_NOTA2.BASE_ICM, TABELA_NOTA2.ALIQUOTA_ICM, TABELA_NOTA2.VALOR_ICM, "
    "TABELA_NOTA2.BASE_ICM_ST, TABELA_NOTA2.ALIQUOTA_ICM_ST, TABELA_NOTA2.VALOR_ICM_ST, "
    "TABELA_NOTA2.SITUACAO_TRIBUTARIA_IPI, TABELA_NOTA2.BASE_IPI, TABELA_NOTA2.ALIQUOTA_IPI, "
    "TABELA_NOTA2.VALOR_IPI, TABELA_NOTA2.SITUACAO_TRIBUTARIA_PIS, TABELA_NOTA2.BASE_PIS, "
    "TABELA_NOTA2.ALIQUOTA_PIS, TABELA_NOTA2.VALOR_PIS, TABELA_NOTA2.SITUACAO_TRIBUTARIA_COFINS, "
    "TABELA_NOTA2.BASE_COFINS, TABELA_NOTA2.ALIQUOTA_COFINS, TABELA_NOTA2.VALOR_COFINS, "
    "TABELA_NOTA2.LISTA_SERVICO, "
    "TABELA_PRO.CODIGO AS PRO_CODIGO, TABELA_PRO.TIPO_DO_PRODUTO AS PRO_TIPO_DO_PRODUTO, "
    "TABELA_PRO.DESCRICAO AS PRO_DESCRICAO, TABELA_PRO.DESCRICAO_REDUZIDA AS PRO_DESCRICAO_REDUZIDA, "
    "TABELA_PRO.NCM AS PRO_NCM, TABELA_PRO.UNIDADE AS PRO_UNIDADE, "
    "TABELA_PRO.LISTA_SERVICO AS LISTA_SERVICO_PRO, "
    "TABELA_PRO.CODIGO_NATUREZA_RECEITA_PIS_COFINS AS PRO_COD_NAT, "
    "TABELA_PRO.GRUPO_NATUREZA_RECEITA_PIS_COFINS AS PRO_GRP_NAT, "
    "TABELA_PRO.SITUACAO_TRIBUTARIA_PIS_ENTRADA AS PRO_CST_PIS_ENTRADA, "
    "TABELA_PRO.ALIQUOTA_PIS_ENTRADA AS PRO_ALIQ_PIS_ENTRADA, "
    "TABELA_PRO.SITUACAO_TRIBUTARIA_COFINS_ENTRADA AS PRO_CST_COFINS_ENTRADA, "
    "TABELA_PRO.ALIQUOTA_COFINS_ENTRADA AS PRO_ALIQ_COFINS_ENTRADA, "
    "TABELA_PRO.VALOR_PIS AS PRO_VALOR_PIS, TABELA_PRO.VALOR_COFINS AS PRO_VALOR_COFINS";

// The header columns the document is built from, those of them the base has (an old base may
// lack a column: it reads as null, as it would from the whole row): a header row is read once
// per document, and the table's other columns were read and converted for nothing.
std::string selectCabecalho(Camada_BaseDados& db) {
    auto vazio = db.CONSULTA_Carregar("SELECT * FROM TABELA_NOTA1 WHERE 1 = 0", true);
    if (!vazio) throw std::runtime_error("Falha ao ler as colunas de TABELA_NOTA1");
    std::string s = "SELECT ";
    for (size_t i = 0; i < H_QTD; ++i) {
        const std::string nome = NOMES_CAB[i];
        if (nome.compare(0, 6, "NOTAS_") == 0 || vazio->colunas().indice(nome) < 0) continue;
        s += "TABELA_NOTA1." + nome + ", ";
    }
    return s + "TABELA_NOTAS.NATUREZA AS NOTAS_NATUREZA, "
               "TABELA_NOTAS.ENTRADA AS NOTAS_ENTRADA, TABELA_NOTAS.DESCRICAO AS NOTAS_DESCRICAO, "
               "TABELA_NOTAS.NOTA_TERCEIROS AS NOTAS_TERCEIROS "
               "FROM TABELA_NOTA1 LEFT JOIN TABELA_NOTAS ON TABELA_NOTA1.TIPO_NOTA = TABELA_NOTAS.CODIGO ";
}

}  // namespace nota_detalhe

using namespace nota_detalhe;

// ---------------------------------------------------------------- small helpers

Currency percentualPar(Currency base, Currency taxa) {
    // base and rate in 1/10^4: base × rate / 100 is num / 10^10, which is num / 10^8 cents.
    __int128 num = static_cast<__int128>(base.bruto()) * taxa.bruto();
    const __int128 div = 100000000;
    __int128 q = num / div;
    __int128 r = num % div;
    if (r < 0) r = -r;
    __int128 dobro = r * 2;
    if (dobro > div || (dobro == div && (q % 2 != 0))) q += (num < 0 ? -1 : 1);
    return Currency::deBruto(static_cast<int64_t>(q * 100));
}

Currency fFazerRateio(Currency total, Currency parte, Currency valor) {
    try {
        int64_t t = total.bruto() == 0 ? Currency::ESCALA : total.bruto();
        // parte × valor / total in cents: (p·v / 10^8) / (t / 10^4) × 100 = p·v / (t · 100).
        __int128 num = static_cast<__int128>(parte.bruto()) * valor.bruto();
        __int128 den = static_cast<__int128>(t) * 100;
        bool negativo = (num < 0) != (den < 0);
        if (num < 0) num = -num;
        if (den < 0) den = -den;
        __int128 q = num / den;
        if ((num % den) * 2 >= den) ++q;
        if (negativo) q = -q;
        return Currency::deBruto(static_cast<int64_t>(q * 100));
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, "ClassNota.fFazerRateio");
        return {};
    }
}

bool fIN(long valor, std::initializer_list<long> lista) {
    for (long v : lista)
        if (v == valor) return true;
    return false;
}

std::string& ProdutosCSTSubstituidos() { return execucao().produtosCSTSubstituidos; }

// ---------------------------------------------------------------- loader

CarregadorNotas::CarregadorNotas(Camada_BaseDados& db, ParametrosCarga p)
    : db_(db), p_(std::move(p)), lote_(Lote_Notas()), impl_(std::make_unique<Impl>()) {}

CarregadorNotas::~CarregadorNotas() {
    // A read ahead nobody asked for (the run stopped) ends before its connection closes.
    impl_->esperarAdiante();
}

namespace nota_detalhe {

std::string fromItens(bool temCfopConta) {
    std::string s =
        " FROM TABELA_NOTA2 INNER JOIN TABELA_NOTA1 ON TABELA_NOTA1.LINK = TABELA_NOTA2.LINK "
        " LEFT JOIN TABELA_PRO ON TABELA_PRO.CODIGO = TABELA_NOTA2.CODIGO ";
    // One account per CFOP even when the register holds the CFOP twice: a plain join would
    // repeat the item.
    if (temCfopConta)
        s += " LEFT JOIN (SELECT CFOP, MAX(CODIGO_CONTA) AS CODIGO_CONTA FROM TABELA_SPED_CFOP_CONTA "
             "GROUP BY CFOP) CFOP_CONTA ON CFOP_CONTA.CFOP = TABELA_NOTA2.CFOP ";
    return s;
}

std::string colunasItens(bool temCfopConta) {
    return std::string(SELECT_ITENS) +
           (temCfopConta ? ", CFOP_CONTA.CODIGO_CONTA AS CFOP_CODIGO_CONTA " : ", NULL AS CFOP_CODIGO_CONTA ");
}

std::string marcadores(size_t n) {
    std::string s;
    s.reserve(n * 2);
    for (size_t i = 0; i < n; ++i) s += i ? ",?" : "?";
    return s;
}

// The ORDER BY of the items. "Item" is the usual one; it is qualified because the joined
// tables are read in the same statement.
std::string clausulaOrdem(const std::string& ordem) {
    std::string t = Trim(ordem);
    if (t.empty() || IguaisSemCaixa(t, "Item")) return "TABELA_NOTA2.ITEM";
    return t;
}

}  // namespace nota_detalhe

namespace {

size_t loteNotas = 0;
std::function<void(const std::vector<long>&)> falhaLeituraAdiante;

}  // namespace

size_t Lote_Notas() { return loteNotas == 0 ? CarregadorNotas::LOTE : loteNotas; }
void Definir_Lote_Notas(size_t n) { loteNotas = n; }
void Definir_Falha_Leitura_Adiante(std::function<void(const std::vector<long>&)> f) {
    falhaLeituraAdiante = std::move(f);
}

namespace nota_detalhe {

// Where each document's header and items are in a batch's rows.
void indexar(CarregadorNotas::Impl::Lote& l) {
    l.posCab = std::make_unique<Posicoes<H_QTD>>(l.cab->colunas(), NOMES_CAB);
    l.posItens = std::make_unique<Posicoes<I_QTD>>(l.itens->colunas(), NOMES_ITEM);
    const auto& pc = *l.posCab;
    const auto& pi = *l.posItens;
    for (long i = 0; i < l.cab->RecordCount(); ++i) {
        long link = static_cast<long>(pc(l.cab->linha(i), H_LINK).inteiro());
        l.faixas[link] = CarregadorNotas::Impl::Faixa{static_cast<size_t>(i), 0, 0};
    }
    long anterior = 0;
    bool primeiro = true;
    for (long i = 0; i < l.itens->RecordCount(); ++i) {
        long link = static_cast<long>(pi(l.itens->linha(i), I_LINK).inteiro());
        auto it = l.faixas.find(link);
        if (it == l.faixas.end()) continue;
        if (primeiro || link != anterior) it->second.ini = static_cast<size_t>(i);
        ++it->second.qtd;
        anterior = link;
        primeiro = false;
    }
}

// Binds a batch's links to a statement of `lote` markers: a short batch repeats its last
// document, so the statement keeps its fixed shape.
void ligarLote(Comando& cmd, const std::vector<long>& links, size_t lote) {
    for (size_t i = 0; i < lote; ++i)
        cmd.bind(static_cast<int>(i + 1), static_cast<long long>(links[std::min(i, links.size() - 1)]));
}

// The read ahead itself, in its own thread: rows only, nothing of the run or the program's
// connection. The links are bound to the batch statements prepared on the slot's connection,
// here, the first time the slot is used. `anterior`, the batch done with, is freed here first.
CarregadorNotas::Impl::Lote lerLoteAdiante(CarregadorNotas::Impl::Vaga& vaga, const CarregadorNotas::Impl& m,
                                           size_t tamanho, const std::vector<long>& links,
                                           CarregadorNotas::Impl::Lote anterior) {
    anterior = {};
    if (falhaLeituraAdiante) falhaLeituraAdiante(links);
    if (!vaga.cab) vaga.cab = vaga.conexao->preparar(m.sqlCabLote);
    if (!vaga.itens) vaga.itens = vaga.conexao->preparar(m.sqlItensLote);
    CarregadorNotas::Impl::Lote lote;
    ligarLote(*vaga.cab, links, tamanho);
    ligarLote(*vaga.itens, links, tamanho);
    lote.cab = vaga.cab->consultar();
    lote.itens = lote.cab ? vaga.itens->consultar() : nullptr;
    if (!lote.itens) throw ErroBanco(erro::GENERICO, "a leitura adiante dos documentos falhou");
    indexar(lote);
    return lote;
}

}  // namespace nota_detalhe

void CarregadorNotas::Impl::prepararTextos(Camada_BaseDados& db, size_t tamanho) {
    if (!sqlCabLote.empty()) return;
    if (!conferido) {
        temCfopConta = db.Existe_Tabela("TABELA_SPED_CFOP_CONTA");
        conferido = true;
    }
    sqlCabLote = selectCabecalho(db) + " WHERE TABELA_NOTA1.LINK IN (" + marcadores(tamanho) + ")";
    sqlItensLote = colunasItens(temCfopConta) + fromItens(temCfopConta) + " WHERE TABELA_NOTA2.LINK IN (" +
                   marcadores(tamanho) + ") AND TABELA_NOTA2.SITUACAO = " + db.Con_Boolean(false) +
                   " AND TABELA_NOTA2.TIPO = TABELA_NOTA1.TIPO ORDER BY TABELA_NOTA2.LINK, TABELA_NOTA2.ITEM";
}

size_t Lotes_Lidos_Adiante(const Camada_BaseDados& db) {
    // On the server a batch's read is mostly the server's work, and one at a time the thread that
    // builds the lines waited for it about half the time: two are read at once there. The
    // embedded database reads in the reading thread itself, which already takes the other core.
    return db.TipoBancoDados == TipoBanco::PostgreSQL ? 2 : 1;
}

void CarregadorNotas::LerAdiante(const std::vector<long>& links) {
    Impl& m = *impl_;
    if (links.empty() || m.semAdiante) return;
    const std::vector<long> parte(links.begin(), links.begin() + static_cast<long>(std::min(links.size(), lote_)));
    for (const Impl::Pedido& p : m.pedidos)
        if (p.links == parte) return;   // already on its way
    // Writes not yet committed would not be seen there; one core gains nothing by it.
    if (!ConexaoLeitura::possivel(db_) || leiturasSimultaneas() < 2) return;
    const size_t quantas = Lotes_Lidos_Adiante(db_);
    if (m.pedidos.size() >= quantas) {   // a batch read ahead and never asked for
        m.pedidos.front().lote.wait();
        m.pedidos.pop_front();
    }
    try {
        m.prepararTextos(db_, lote_);
        // A slot with nothing on its way, or a new one.
        Impl::Vaga* vaga = nullptr;
        for (auto& v : m.vagas) {
            bool ocupada = false;
            for (const Impl::Pedido& p : m.pedidos) ocupada = ocupada || p.vaga == v.get();
            if (!ocupada) vaga = v.get();
        }
        if (!vaga) {
            auto cons = ConexaoLeitura::abrir(db_, 1);
            if (cons.empty()) {
                if (m.vagas.empty()) m.semAdiante = true;
                return;
            }
            auto v = std::make_unique<Impl::Vaga>();
            v->conexao = std::move(cons.front());
            vaga = v.get();
            m.vagas.push_back(std::move(v));
        }
        Impl::Pedido p{vaga, parte, {}};
        p.lote = std::async(std::launch::async, lerLoteAdiante, std::ref(*vaga), std::cref(m), lote_, p.links,
                            std::move(m.anterior));
        m.pedidos.push_back(std::move(p));
    } catch (...) {
        // Antecipar reads the batch as always and reports what fails there.
        m.desistirAdiante();
    }
}

bool CarregadorNotas::Antecipar(const std::vector<long>& links) {
    Impl& m = *impl_;
    m.anterior = std::move(m.lote);
    m.lote = {};
    const std::vector<long> parte(links.begin(), links.begin() + static_cast<long>(std::min(links.size(), lote_)));
    if (!m.pedidos.empty()) {
        Impl::Pedido p = std::move(m.pedidos.front());
        m.pedidos.pop_front();
        try {
            Impl::Lote l = p.lote.get();
            if (p.links == parte) {
                m.lote = std::move(l);
                return true;
            }
        } catch (...) {
            // Read again below, on the program's connection: what fails there is reported as
            // always; what failed only on the other connection costs the read ahead alone.
            m.desistirAdiante();
        }
    }
    if (parte.empty()) return true;
    try {
        m.prepararTextos(db_, lote_);
        if (!m.cabecalhoLote) {
            m.cabecalhoLote = db_.Preparar(m.sqlCabLote);
            if (!m.cabecalhoLote) return false;
        }
        if (!m.itensLote) {
            m.itensLote = db_.Preparar(m.sqlItensLote);
            if (!m.itensLote) return false;
        }
        ligarLote(*m.cabecalhoLote, parte, lote_);
        ligarLote(*m.itensLote, parte, lote_);
        Impl::Lote l;
        l.cab = m.cabecalhoLote->consultar();
        if (!l.cab) return false;
        l.itens = m.itensLote->consultar();
        if (!l.itens) return false;
        indexar(l);
        m.lote = std::move(l);
        return true;
    } catch (const std::exception& e) {
        m.lote = {};
        Sub_Reportar_Excecao(e, R_CARREGAR);
        return false;
    }
}

bool CarregadorNotas::Carregar(ClassNota& nota, long link, const std::string& unidade,
                               const std::string& ordem) {
    Impl& m = *impl_;
    nota = ClassNota();
    try {
        if (!m.conferido) {
            m.temCfopConta = db_.Existe_Tabela("TABELA_SPED_CFOP_CONTA");
            m.conferido = true;
        }
        std::string ord = clausulaOrdem(ordem);
        auto achado = m.lote.faixas.find(link);
        if (achado != m.lote.faixas.end() && ord == "TABELA_NOTA2.ITEM") {
            const Impl::Lote& l = m.lote;
            return montar(db_, p_, m, nota, l.cab->linha(static_cast<long>(achado->second.cab)), *l.posCab,
                          *l.itens, *l.posItens, achado->second.ini, achado->second.qtd, unidade);
        }
        if (!m.cabecalho) {
            m.cabecalho = db_.Preparar(selectCabecalho(db_) + " WHERE TABELA_NOTA1.LINK = ?");
            if (!m.cabecalho) return false;
        }
        auto& cmdItens = m.itensPorOrdem[ord];
        if (!cmdItens) {
            cmdItens = db_.Preparar(colunasItens(m.temCfopConta) + fromItens(m.temCfopConta) +
                                    " WHERE TABELA_NOTA2.LINK = ? AND TABELA_NOTA2.SITUACAO = " +
                                    db_.Con_Boolean(false) +
                                    " AND TABELA_NOTA2.TIPO = TABELA_NOTA1.TIPO ORDER BY " + ord);
            if (!cmdItens) { m.itensPorOrdem.erase(ord); return false; }
        }
        m.cabecalho->bind(1, static_cast<long long>(link));
        auto cab = m.cabecalho->consultar();
        if (!cab) return false;
        if (cab->vazio()) {
            Sub_MsgErr_GravaLog("Nota não encontrada: " + std::to_string(link), R_CARREGAR);
            return false;
        }
        cmdItens->bind(1, static_cast<long long>(link));
        auto itens = cmdItens->consultar();
        if (!itens) return false;
        Posicoes<H_QTD> pc(cab->colunas(), NOMES_CAB);
        Posicoes<I_QTD> pi(itens->colunas(), NOMES_ITEM);
        return montar(db_, p_, m, nota, cab->linha(0), pc, *itens, pi, 0,
                      static_cast<size_t>(itens->RecordCount()), unidade);
    } catch (const std::exception& e) {
        Sub_Reportar_Excecao(e, R_CARREGAR);
        return false;
    }
}

// A loader of its own for each call: the callers of single documents (item editor, reports)
// are interactive, and no prepared statement outlives the database it was made on.
bool ClassNota::Carregar_Nota(long link, const std::string& unidade, bool /*todasTransportadoras*/,
                              const std::string& ordem) {
    CarregadorNotas c(banco(), parametrosCargaDaExecucao());
    return c.Carregar(*this, link, unidade, ordem);
}

// ---------------------------------------------------------------- run parameters

namespace {
// Installations whose documents always take the product register's unit (their business
// system does not keep the unit typed on the note reliably). Codes of the "Instalacao"
// section of zelta.ini.
const char* const INSTALACOES_UNIDADE_CADASTRO[] = {""};

bool instalacaoUsaUnidadeDoCadastro(const std::string& codigo) {
    if (Trim(codigo).empty()) return false;
    for (const char* c : INSTALACOES_UNIDADE_CADASTRO)
        if (*c && Trim(codigo) == c) return true;
    return false;
}

}  // namespace

ParametrosCarga parametrosCargaDaExecucao() {
    ParametrosCarga p;
    const ExecucaoSPED& e = execucao();
    p.nfEntrada = e.opcoes.NfEntrada;
    p.nfCompra = e.opcoes.NfCompra;
    p.entradasValorCadastro = e.opcoes.Entradas_ValorCadastro;
    p.retiraICMS = e.retiraICMS_PISCOFINS;
    p.unidadeDoCadastro = instalacaoUsaUnidadeDoCadastro(sessao().codigoInstalacao);
    p.versaoLayout = e.versaoLayout;
    return p;
}

}  // namespace zelta
