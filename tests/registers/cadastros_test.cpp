// The accountant, CFOP-account and credit-CFOP registers without their screens, on both
// engines: validation order and messages, duplicate tests only for a new row, the leave-row
// question, empty texts stored as null, deletion, and the accounts as block 0 writes them.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "efd/blocks/bloco_0.h"
#include "registers/cadastro_cfop_conta.h"
#include "registers/cadastro_cfop_credito.h"
#include "registers/cadastro_contador.h"
#include "registers/tabela_cfop.h"
#include "support/geracao_teste.h"

using namespace zelta;
using namespace zelta::teste;

namespace {

// A small CFOP table: one group, one subgroup, two sale CFOPs, one purchase CFOP.
std::string tabelaPequena(const std::string& pasta) {
    std::string caminho = pasta + "/cfops.csv";
    std::ofstream f(caminho);
    f << "CFOP;TIPO;DESCRICAO\n"
         "1000;G;ENTRADAS\n1100;S;COMPRAS\n1102;I;Compra para comercialização\n"
         "5000;G;SAIDAS\n5100;S;VENDAS\n5102;I;Venda de mercadoria\n5405;I;Venda com ST\n";
    return caminho;
}

class Cadastros : public GeracaoTeste {
protected:
    std::string texto(const std::string& sql) {
        auto rs = db.CONSULTA_Carregar(sql, true);
        return rs->vazio() || rs->linha(0)[0].nulo() ? std::string("<null>") : rs->linha(0)[0].texto();
    }
    long long contar(const std::string& tabela) {
        return db.CONSULTA_Carregar("SELECT COUNT(*) FROM " + tabela, true)->linha(0)[0].inteiro();
    }
    // A complete new accountant typed into the register.
    static void preencher(CadastroContador& c) {
        c.definir("Nome", "MARIA CONTADORA");
        c.definir("Codigo_Cidade", "4314902");
        c.definir("Cidade", "PORTO ALEGRE");
        c.definir("Uf", "RS");
        c.definir("Email", "maria@exemplo.com.br");
        c.definir("CPF", "529.982.247-25");
        c.definir("CRC", "RS-1/O-1");
    }
    std::string ultimaMensagem() const { return ui.registros.empty() ? std::string() : ui.registros.back().texto; }
};

TEST_P(Cadastros, ContadorValidaNaOrdemComSuasMensagens) {
    struct Caso {
        const char* coluna;
        const char* valor;
        const char* mensagem;
        const char* campo;
    } casos[] = {
        {"Nome", "", "O nome do Contabilista deve ser definido!", "TxNome"},
        {"Codigo_Cidade", "", "O código da cidade deve ser definido!", "cbMunicipio"},
        {"Cep", "9001", "O CEP deve ter 8 dígitos (00000-000)!", "txtCep"},
        {"Email", "  ", "O email deve ser definido!", "txtEmail"},
        {"CPF", "000.000.000-00", "CPF/CNPJ deve ser definido!", "txtCpf"},
        {"CPF", "529.982.247", "Tamanho do CPF inválido!", "txtCpf"},
        {"CPF", "529.982.247-26", "CPF inválido. Informe um CPF válido!", "txtCpf"},
        {"CRC", "", "O CRC do Contabilista deve ser definido!", "txtCrc"},
    };
    for (const Caso& k : casos) {
        CadastroContador c(db);
        ASSERT_TRUE(c.Abrir());
        ASSERT_TRUE(c.emInclusao());
        preencher(c);
        c.definir(k.coluna, k.valor);
        EXPECT_FALSE(c.Gravar()) << k.mensagem;
        EXPECT_EQ(ultimaMensagem(), k.mensagem);
        EXPECT_EQ(c.campoFoco(), k.campo);
    }
    // A CNPJ alone, of the wrong size or with wrong digits.
    for (auto [cnpj, mensagem] : {std::pair{"11.222.333/0001", "Tamanho do CNPJ inválido!"},
                                  std::pair{"11.222.333/0001-82", "CNPJ inválido. Informe um CNPJ válido!"}}) {
        CadastroContador c(db);
        ASSERT_TRUE(c.Abrir());
        preencher(c);
        c.definir("CPF", "");
        c.definir("CNPJ", cnpj);
        EXPECT_FALSE(c.Gravar());
        EXPECT_EQ(ultimaMensagem(), mensagem);
    }
    EXPECT_EQ(contar("TABELA_SPED_CONTABILISTA"), 0);
}

TEST_P(Cadastros, ContadorSoComCnpjGravaENuloOndeVazio) {
    CadastroContador c(db);
    ASSERT_TRUE(c.Abrir());
    preencher(c);
    c.definir("CPF", "");
    c.definir("CNPJ", "11222333000181");
    c.definir("Endereco_Complemento", "");
    ASSERT_TRUE(c.Gravar()) << ultimaMensagem();
    EXPECT_FALSE(c.emInclusao());
    EXPECT_EQ(c.Mostrador(), "  Registro 1/1");
    EXPECT_EQ(texto("SELECT CNPJ FROM TABELA_SPED_CONTABILISTA"), "11.222.333/0001-81");
    EXPECT_EQ(texto("SELECT CPF FROM TABELA_SPED_CONTABILISTA"), "<null>");
    EXPECT_EQ(texto("SELECT Endereco_Complemento FROM TABELA_SPED_CONTABILISTA"), "<null>");
    EXPECT_EQ(c.valor("CNPJ"), "11.222.333/0001-81");   // shown with its punctuation
}

TEST_P(Cadastros, DuplicadosSoNaInclusao) {
    // Two accountants already share CPF and CRC (typed before the rule existed).
    dados().contabilista({.nome = "A"}).contabilista({.nome = "B"});
    CadastroContador c(db);
    ASSERT_TRUE(c.Abrir());
    ASSERT_EQ(c.quantidade(), 2);
    c.definir("Nome", "A ALTERADO");
    c.definir("Cidade", "PORTO ALEGRE");
    EXPECT_TRUE(c.Gravar()) << ultimaMensagem();
    EXPECT_EQ(texto("SELECT NOME FROM TABELA_SPED_CONTABILISTA WHERE CODIGO = 1"), "A ALTERADO");

    struct Caso { const char* cpf; const char* cnpj; const char* crc; const char* mensagem; } casos[] = {
        {"529.982.247-25", "", "OUTRO", "Não é permitido cadastrar um mesmo número de CPF para contabilistas diferentes!"},
        {"52998224725", "", "OUTRO", "Não é permitido cadastrar um mesmo número de CPF para contabilistas diferentes!"},
        {"", "11222333000181", "RS-012345/O-6",
         "Não é permitido cadastrar um mesmo número de CRC para contabilistas diferentes!"},
    };
    for (const Caso& k : casos) {
        ASSERT_TRUE(c.Novo());
        preencher(c);
        c.definir("CPF", k.cpf);
        c.definir("CNPJ", k.cnpj);
        c.definir("CRC", k.crc);
        EXPECT_FALSE(c.Gravar());
        EXPECT_EQ(ultimaMensagem(), k.mensagem);
        c.Cancelar();
    }
    EXPECT_EQ(contar("TABELA_SPED_CONTABILISTA"), 2);
}

TEST_P(Cadastros, SairDoRegistroAlteradoPergunta) {
    dados().contabilista({.nome = "A"}).contabilista({.nome = "B", .cpf = "111.444.777-35", .crc = "X"});
    CadastroContador c(db);
    ASSERT_TRUE(c.Abrir());
    c.definir("Nome", "A NAO");
    ui.respostas = {Resposta::Nao};
    ASSERT_TRUE(c.IrPara(1));
    EXPECT_TRUE(ui.contem("O registro atual foi alterado. Deseja gravá-lo?"));
    EXPECT_EQ(texto("SELECT NOME FROM TABELA_SPED_CONTABILISTA WHERE CODIGO = 1"), "A");
    EXPECT_EQ(c.valor("Nome"), "B");

    c.definir("Nome", "B SIM");
    ui.respostas = {Resposta::Sim};
    ASSERT_TRUE(c.IrPara(0));
    EXPECT_EQ(texto("SELECT NOME FROM TABELA_SPED_CONTABILISTA WHERE CODIGO = 2"), "B SIM");

    // A Yes whose save fails keeps the row.
    c.definir("Nome", "");
    ui.respostas = {Resposta::Sim};
    EXPECT_FALSE(c.IrPara(1));
    EXPECT_EQ(c.posicao(), 0);
    EXPECT_TRUE(c.alterado());
}

TEST_P(Cadastros, DeletarPerguntaEAUltimaVaiParaInclusao) {
    dados().contabilista({});
    CadastroContador c(db);
    ASSERT_TRUE(c.Abrir());
    ui.respostas = {Resposta::Nao};
    EXPECT_FALSE(c.Deletar());
    EXPECT_TRUE(ui.contem("Deseja deletar o registro selecionado?"));
    EXPECT_EQ(contar("TABELA_SPED_CONTABILISTA"), 1);
    ui.respostas = {Resposta::Sim};
    EXPECT_TRUE(c.Deletar());
    EXPECT_EQ(contar("TABELA_SPED_CONTABILISTA"), 0);
    EXPECT_TRUE(c.emInclusao());
    EXPECT_EQ(c.Mostrador(), " Inclusão");
}

TEST_P(Cadastros, CfopContaRecusaCfopDesconhecidoERepetido) {
    const TabelaCFOP tabela(tabelaPequena(base->pasta()));
    dados().cfopConta({.cfop = "5.102", .conta = "3.1.1.01"});
    CadastroCfopConta c(db, &tabela);
    ASSERT_TRUE(c.Abrir());
    ASSERT_TRUE(c.Novo());
    auto completa = [&](const char* cfop) {
        c.definir("Cfop", cfop);
        c.definir("Codigo_Conta", "3.1.1.01");
        c.definir("Descricao", "RECEITA");
        c.definir("Natureza", "04");
        c.definir("Indicador", "A");
        c.definir("Nivel_Conta", "5");
        c.definir("Data_Atualizado", "01/01/2024");
    };
    struct Caso { const char* cfop; const char* mensagem; } casos[] = {
        {"", "O código do CFOP deve ser informado!"},
        {"5.999", "O campo CFOP não é valido."},
        {"5.100", "O campo CFOP não é valido."},   // a subgroup, not a CFOP
        {"5.102", "Este CFOP já está cadastrado!"},
    };
    for (const Caso& k : casos) {
        completa(k.cfop);
        EXPECT_FALSE(c.Gravar()) << k.cfop;
        EXPECT_EQ(ultimaMensagem(), k.mensagem);
        EXPECT_EQ(c.campoFoco(), "TxCFOP");
    }
    struct Campo { const char* coluna; const char* valor; const char* mensagem; } campos[] = {
        {"Codigo_Conta", "", "O código da conta contábil deve ser informado!"},
        {"Descricao", "", "A descrição da conta contábil deve ser informada!"},
        {"Natureza", "", "A natureza da conta contábil deve ser informada!"},
        {"Indicador", "", "O indicador da conta contábil deve ser informado!"},
        {"Nivel_Conta", "0", "O nível da conta contábil deve ser informado!"},
        {"Data_Atualizado", "31/02/2024", "A data de atualização é inválida!"},
    };
    for (const Campo& k : campos) {
        completa("5405");
        c.definir(k.coluna, k.valor);
        EXPECT_FALSE(c.Gravar());
        EXPECT_EQ(ultimaMensagem(), k.mensagem);
    }
    completa("5405");
    ASSERT_TRUE(c.Gravar()) << ultimaMensagem();
    EXPECT_EQ(texto("SELECT CFOP FROM TABELA_SPED_CFOP_CONTA WHERE CODIGO = 2"), "5.405");
    // Editing keeps its own CFOP.
    c.definir("Descricao", "RECEITA ST");
    EXPECT_TRUE(c.Gravar()) << ultimaMensagem();
}

TEST_P(Cadastros, CarregarDeContaJaCadastrada) {
    dados().cfopConta({.cfop = "5.102", .conta = "3.1.1.01", .descricao = "RECEITA", .referenciado = "3.01"});
    CadastroCfopConta c(db);
    ASSERT_TRUE(c.Abrir());
    ASSERT_TRUE(c.Novo());
    EXPECT_FALSE(c.CarregarDaConta());
    EXPECT_EQ(ultimaMensagem(), "Informe o código da conta contábil!");
    c.definir("Codigo_Conta", "3.1.1.01");
    ASSERT_TRUE(c.CarregarDaConta());
    EXPECT_EQ(c.valor("Descricao"), "RECEITA");
    EXPECT_EQ(c.valor("Codigo_Referenciado"), "3.01");
    EXPECT_EQ(c.valor("Data_Atualizado"), "01/01/2024");
    EXPECT_TRUE(c.alterado());
}

TEST_P(Cadastros, DoisCfopsNaMesmaContaDaoUm0500) {
    dados().unidade({}).contabilista({});
    CadastroCfopConta c(db);
    ASSERT_TRUE(c.Abrir());
    for (const char* cfop : {"5102", "5405"}) {
        ASSERT_TRUE(c.Novo());
        c.definir("Cfop", cfop);
        c.definir("Codigo_Conta", "3.1.1.01");
        c.definir("Descricao", "RECEITA DE VENDAS");
        c.definir("Natureza", "04");
        c.definir("Indicador", "A");
        c.definir("Nivel_Conta", "5");
        c.definir("Data_Atualizado", "02/01/2024");
        ASSERT_TRUE(c.Gravar()) << ultimaMensagem();
    }
    prepararExecucao();
    const std::string caminho = abrirArquivo();
    ASSERT_TRUE(Fun_Bloco_0());
    execucao().escritor.fechar();
    LeitorArquivoEfd l;
    l.ler(caminho);
    ASSERT_EQ(l.quantidade("0500"), 1u);
    const RegistroLido* r = l.primeiro("0500");
    EXPECT_EQ(r->campo("COD_CTA"), "3.1.1.01");
    EXPECT_EQ(r->campo("DT_ALT"), "02012024");
    EXPECT_EQ(r->campo("COD_NAT_CC"), "04");
}

TEST_P(Cadastros, CfopCreditoNaturezaECfopsDeEntrada) {
    const TabelaCFOP tabela(tabelaPequena(base->pasta()));
    // The credit table lives in the program's own database; any database with the table serves.
    db.COMANDO_Executar("DROP TABLE IF EXISTS TABELA_OPER_GER_CRED", true);
    db.COMANDO_Executar(pg() ? "CREATE TABLE TABELA_OPER_GER_CRED (CODIGO SERIAL PRIMARY KEY, COD_OPER_GER_CRED "
                               "VARCHAR(2), CFOP TEXT)"
                             : "CREATE TABLE TABELA_OPER_GER_CRED (CODIGO INTEGER PRIMARY KEY AUTOINCREMENT, "
                               "COD_OPER_GER_CRED VARCHAR(2), CFOP TEXT)",
                        true);
    CadastroCfopCredito c(db, &tabela);
    ASSERT_TRUE(c.Abrir());
    EXPECT_EQ(c.CfopsEntrada(), (std::vector<std::string>{"1102"}));
    struct Caso { const char* natureza; const char* cfops; const char* mensagem; } casos[] = {
        {"", "1102", "A natureza do crédito deve ser informada!"},
        {"19", "1102", "A natureza do crédito deve ser informada!"},
        {"01", "", "Marque ao menos um CFOP de entrada!"},
        {"01", "1102,5102", "O CFOP 5.102 não é um CFOP de entrada!"},
    };
    for (const Caso& k : casos) {
        c.definir("COD_OPER_GER_CRED", k.natureza);
        c.definir("CFOP", k.cfops);
        EXPECT_FALSE(c.Gravar());
        EXPECT_EQ(ultimaMensagem(), k.mensagem);
    }
    c.definir("COD_OPER_GER_CRED", "01");
    c.definir("CFOP", "1.102, 1102");
    ASSERT_TRUE(c.Gravar()) << ultimaMensagem();
    EXPECT_EQ(texto("SELECT CFOP FROM TABELA_OPER_GER_CRED"), "1102");
    // The same CFOP under a second nature is refused.
    ASSERT_TRUE(c.Novo());
    c.definir("COD_OPER_GER_CRED", "02");
    c.definir("CFOP", "1102");
    EXPECT_FALSE(c.Gravar());
    EXPECT_EQ(ultimaMensagem(), "O CFOP 1.102 já está na natureza 01!");
}

// The hooks a register can use: writing only what changed, and a second write in the same
// transaction whose failure undoes the row too.
class ContadorSoAlterados : public CadastroContador {
public:
    using CadastroContador::CadastroContador;
    bool falharJunto = false;
    long long chaveJunto = -1;

protected:
    bool gravarColuna(const ColunaCadastro& c, bool inclusao) const override {
        return inclusao || valor(c.nome) != valorOriginal(c.nome);
    }
    bool gravarJunto(long long chave) override {
        chaveJunto = chave;
        db_.COMANDO_Executar("INSERT INTO TABELA_SPED_CFOP_CONTA (CFOP) VALUES ('9.999')", true);
        return !falharJunto;
    }
};

TEST_P(Cadastros, GravaSoOAlteradoEJuntoNaMesmaTransacao) {
    dados().contabilista({.nome = "A"});
    ContadorSoAlterados c(db);
    ASSERT_TRUE(c.Abrir());
    // Someone else changes the e-mail meanwhile: a save of the name alone keeps it.
    db.COMANDO_Executar("UPDATE TABELA_SPED_CONTABILISTA SET EMAIL = 'outro@x.com' WHERE CODIGO = 1", true);
    EXPECT_EQ(c.valorOriginal("Nome"), "A");
    c.definir("Nome", "A2");
    ASSERT_TRUE(c.Gravar()) << ultimaMensagem();
    EXPECT_EQ(c.chaveJunto, 1);
    EXPECT_EQ(texto("SELECT NOME FROM TABELA_SPED_CONTABILISTA"), "A2");
    EXPECT_EQ(texto("SELECT EMAIL FROM TABELA_SPED_CONTABILISTA"), "outro@x.com");
    EXPECT_EQ(texto("SELECT COUNT(*) FROM TABELA_SPED_CFOP_CONTA"), "1");

    // A failing second write leaves neither the new row nor its own write.
    c.falharJunto = true;
    ASSERT_TRUE(c.Novo());
    preencher(c);
    c.definir("CPF", "111.444.777-35");
    c.definir("CRC", "OUTRO");
    EXPECT_FALSE(c.Gravar());
    EXPECT_TRUE(c.emInclusao());
    EXPECT_EQ(contar("TABELA_SPED_CONTABILISTA"), 1);
    EXPECT_EQ(texto("SELECT COUNT(*) FROM TABELA_SPED_CFOP_CONTA"), "1");   // the first save's only
    EXPECT_FALSE(db.EmTransacao);
}

ZELTA_MOTORES(Cadastros);

// ---- the CFOP table, without a database

TEST(TabelaCfop, DigitacaoDoCampo) {
    auto digitar = [](const std::string& teclas) {
        std::string t;
        for (char k : teclas)
            if (auto n = DigitarCFOP(t, k)) t = *n;
        return t;
    };
    EXPECT_EQ(digitar("5102"), "5.102");
    EXPECT_EQ(digitar("5.102"), "5.102");
    EXPECT_EQ(digitar("5..102"), "5.102");
    EXPECT_EQ(digitar("510299"), "5.102");
    EXPECT_EQ(digitar("a5b1-02"), "5.102");
    EXPECT_FALSE(DigitarCFOP("5.10", '.'));
    EXPECT_EQ(*DigitarCFOP("5102", '.'), "5.102");   // four digits pasted, then a point
    EXPECT_EQ(*DigitarCFOP("5", '.'), "5.");
    EXPECT_FALSE(DigitarCFOP("51", '.'));
}

TEST(TabelaCfop, ValidaArvoreESemArquivo) {
    const auto pasta = std::filesystem::temp_directory_path() / ("zelta_cfop_" + std::to_string(::getpid()));
    std::filesystem::create_directories(pasta);
    const TabelaCFOP t(tabelaPequena(pasta.string()));
    ASSERT_TRUE(t.existe());
    EXPECT_TRUE(t.contem("5.102", "I"));
    EXPECT_TRUE(t.contem("5100", "T"));
    EXPECT_FALSE(t.contem("5100", "I"));
    EXPECT_FALSE(t.contem("5.999", "T"));

    auto arvore = ArvoreCFOP(t, "5");
    ASSERT_EQ(arvore.size(), 1u);
    EXPECT_EQ(arvore[0].texto, "5.000 - SAIDAS");
    ASSERT_EQ(arvore[0].filhos.size(), 1u);
    ASSERT_EQ(arvore[0].filhos[0].filhos.size(), 2u);
    EXPECT_EQ(arvore[0].filhos[0].filhos[1].texto, "5.405 - Venda com ST");
    EXPECT_EQ(ArvoreCFOP(t, "").size(), 2u);

    // Asking: the picker's choice replaces the CFOP.
    InteracaoRoteirizada roteiro;
    definirUi(&roteiro);
    std::string filtroPedido;
    definirEscolhaCFOP([&](const std::string& f) {
        filtroPedido = f;
        return std::string("5405");
    });
    std::string cfop = "5999";
    EXPECT_TRUE(Func_Valida_CFOP(cfop, "I", true, "5", t));
    EXPECT_EQ(cfop, "5.405");
    EXPECT_EQ(filtroPedido, "5");
    EXPECT_TRUE(roteiro.contem("O campo CFOP não é valido."));
    definirEscolhaCFOP(nullptr);
    cfop = "5999";
    EXPECT_FALSE(Func_Valida_CFOP(cfop, "I", false, {}, t));
    definirUi(nullptr);

    // Without the file every CFOP is accepted.
    const TabelaCFOP sem((pasta / "nao_existe.csv").string());
    EXPECT_TRUE(Func_Valida_CFOP(cfop, "I", false, {}, sem));
    std::filesystem::remove_all(pasta);

    // The shipped table knows the usual CFOPs.
    EXPECT_TRUE(TabelaCFOP::instancia().contem("5102", "I"));
    EXPECT_TRUE(TabelaCFOP::instancia().contem("1102", "I"));
}

}  // namespace
