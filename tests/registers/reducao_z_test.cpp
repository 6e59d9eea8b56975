// The Redução Z register without its screen: the rate texts, the checks in their order, the
// tying of the day's coupons to the printer, the grand-total check, what a stored closing's
// save writes for each kind of user, and the save as one transaction.
#include "fixture_registros.h"

#include "config/class_ini.h"
#include "registers/reducao_z.h"

using namespace zelta;
using namespace zelta::teste;

TEST(AliquotasReducao, TextosEContagem) {
    auto t = TextosAliquotas({{"17", "100,00"}, {" 12 ", "50,00 "}, {"7", "10,00"}});
    EXPECT_EQ(t.first, "17;12;7;");
    EXPECT_EQ(t.second, "100,00;50,00;10,00;");

    auto lidas = LerAliquotas("17;12;", "100,00;50,00;");
    ASSERT_EQ(lidas.size(), 2u);
    EXPECT_EQ(lidas[1].taxa, "12");
    EXPECT_EQ(lidas[1].valor, "50,00");
    EXPECT_EQ(ContarAliquotas("17;12;7;"), 3);
    for (const char* vazio : {"", ";"}) {
        EXPECT_EQ(ContarAliquotas(vazio), 0);
        auto l = LerAliquotas(vazio, "");
        ASSERT_EQ(l.size(), 1u);
        EXPECT_EQ(l[0].valor, "0");
        EXPECT_EQ(RotuloAliquota(l[0].taxa), "0 %");
    }
    EXPECT_EQ(RotuloAliquota("17"), "17,00 %");
    EXPECT_EQ(RotuloAliquota("7"), "07,00 %");
    EXPECT_EQ(RotuloAliquota("4,5"), "04,50 %");
}

TEST(AliquotasReducao, NoMaximoOito) {
    InteracaoRoteirizada r;
    definirUi(&r);
    EXPECT_EQ(QuantidadeAliquotas("8"), 8);
    EXPECT_EQ(QuantidadeAliquotas(""), 0);
    EXPECT_TRUE(r.registros.empty());
    EXPECT_EQ(QuantidadeAliquotas("9"), std::nullopt);
    EXPECT_EQ(QuantidadeAliquotas("120"), std::nullopt);
    ASSERT_EQ(r.registros.size(), 2u);
    EXPECT_EQ(r.registros[0].texto, "Pode ser Digitado no Máximo Oito Alíquotas!");
    EXPECT_EQ(r.registros[0].icone, Icone::Erro);
    definirUi(nullptr);
}

TEST(UsuarioSuporte, NomeDoIniComparadoEmMaiusculas) {
    EXPECT_TRUE(EhUsuarioSuporte("suporte", "SUPORTE"));
    EXPECT_FALSE(EhUsuarioSuporte("suporte2", "SUPORTE"));
    EXPECT_TRUE(AcessaDesabilitarEcf("suporte2", "SUPORTE"));
    EXPECT_FALSE(AcessaDesabilitarEcf("gerente", "SUPORTE"));
    // An empty setting names nobody (it would otherwise be contained in every name).
    EXPECT_FALSE(EhUsuarioSuporte("", ""));
    EXPECT_FALSE(AcessaDesabilitarEcf("gerente", ""));

    AmbienteSessao amb;
    EXPECT_EQ(NomeUsuarioSuporte(), "SUPORTE");
    ASSERT_TRUE(ClassINI::WriteString("Instalacao", "UsuarioSuporte", "tecnico", amb.ini));
    EXPECT_EQ(NomeUsuarioSuporte(), "tecnico");
    EXPECT_TRUE(EhUsuarioSuporte("TECNICO", NomeUsuarioSuporte()));
}

namespace {

class RegistroReducao : public RegistrosTeste {
protected:
    void SetUp() override {
        RegistrosTeste::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        dados().unidade({}).produto({});
        impressora("SERIE-A");
        impressora("SERIE-B");
    }
    // A new closing of printer SERIE-A, till 1, unit 1, 05/03/2024: sales of 100,00 + 50,00
    // taxed, 10,00 exempt and 5,00 ICMS cancellations, grand total 1165,00.
    static ReducaoZ nova() {
        ReducaoZ r;
        r.dataMovimento = "05/03/2024";
        r.cooRedZ = "151";
        r.cooInicial = "100";
        r.cooFinal = "150";
        r.dataReducao = "05/03/2024";
        r.horaReducao = "22:10:00";
        r.numReducao = "11";
        r.grandeTotal = "1.165,00";
        r.isentos = "10,00";
        r.cancelamentoIcms = "5,00";
        r.numSerie = "SERIE-A";
        r.marca = "BEMATECH";
        r.modelo = "MP-4000 TH FI";
        r.numLoja = "1";
        r.numEcf = "1";
        r.versao = "01.00.01";
        r.numMaquina = "1";
        r.unidadeNegocio = "1";
        r.numAliquotas = "2";
        r.aliquotas = {{"17", "100,00"}, {"12", "50,00"}};
        r.aliquotasCriadas = true;
        return r;
    }
    ReducaoZ armazenada(long id) {
        std::vector<ReducaoZ> lista;
        EXPECT_TRUE(CarregarReducoes(db(), lista));
        for (const ReducaoZ& r : lista)
            if (r.idReducao == id) return r;
        ADD_FAILURE() << "fechamento " << id << " não encontrado";
        return {};
    }
    bool gravarNova(ReducaoZ& r, CampoReducao* campo = nullptr) {
        return GravarReducaoZ(db(), r, true, nullptr, false, campo);
    }
};

}  // namespace

TEST_P(RegistroReducao, NovaGravadaComTodosOsCampos) {
    cupom(1, 1, std::nullopt, 5);
    reducao("SERIE-A", 4, "1000");
    ReducaoZ r = nova();
    ASSERT_TRUE(gravarNova(r)) << ui().registros.size();
    EXPECT_TRUE(ui().registros.empty()) << ui().registros[0].texto;
    ASSERT_GT(r.idReducao, 0);
    ReducaoZ lida = armazenada(r.idReducao);
    EXPECT_EQ(lida.dataMovimento, "05/03/2024");
    EXPECT_EQ(lida.dataReducao, "05/03/2024");
    EXPECT_EQ(lida.horaReducao, "22:10:00");
    EXPECT_EQ(lida.grandeTotal, "1.165,00");
    EXPECT_EQ(lida.cooRedZ, "151");
    EXPECT_EQ(lida.numEcf, "1");
    EXPECT_EQ(lida.numAliquotas, "2");
    EXPECT_EQ(amb->valor("SELECT ALIQUOTAS FROM TABELA_REDUCAOZ WHERE IDREDUCAO = " + std::to_string(r.idReducao)),
              "17;12;");
    EXPECT_EQ(amb->valor("SELECT TOTALIZADORESTRIBUTADOS FROM TABELA_REDUCAOZ WHERE IDREDUCAO = " +
                         std::to_string(r.idReducao)),
              "100,00;50,00;");
    EXPECT_EQ(lida.dataInclusao, Data::hoje().ddmmyyyy_barras());
    // An amount left empty is 0: the file's writer refuses null totalizers.
    EXPECT_EQ(lida.naoTributados, "0,00");
    EXPECT_EQ(contar("SELECT COUNT(*) FROM TABELA_REDUCAOZ WHERE NAOTRIBUTADOS = 0 AND SANGRIA = 0"), 1);
    EXPECT_EQ(lida.cancelamentoIssqn, "0,00");
    EXPECT_EQ(lida.dataInclusao, Data::hoje().ddmmyyyy_barras());
}

TEST_P(RegistroReducao, ValidacaoNaOrdemComSuasMensagens) {
    cupom(1, 1, std::nullopt, 5);
    struct Caso {
        const char* nome;
        void (*mudar)(ReducaoZ&);
        CampoReducao campo;
        const char* mensagem;
    } casos[] = {
        {"sem data do movimento", [](ReducaoZ& r) { r.dataMovimento = "__/__/____"; r.cooRedZ = ""; },
         CampoReducao::DataMovimento, "A Data do Movimento deve ser definida!"},
        {"COO 1", [](ReducaoZ& r) { r.cooRedZ = "1"; }, CampoReducao::CooRedZ, "O COO da Redução Z deve ser definido!"},
        {"COO inicial 0", [](ReducaoZ& r) { r.cooInicial = "0"; r.cooFinal = ""; }, CampoReducao::CooInicial,
         "O COO Início Dia deve ser definido!"},
        {"COO final vazio", [](ReducaoZ& r) { r.cooFinal = ""; }, CampoReducao::CooFinal,
         "O COO Final Dia deve ser definido!"},
        {"sem data da redução", [](ReducaoZ& r) { r.dataReducao = ""; }, CampoReducao::DataReducao,
         "A Data da Redução Z deve ser definida!"},
        {"sem hora", [](ReducaoZ& r) { r.horaReducao = "__:__:__"; }, CampoReducao::HoraReducao,
         "A Hora da Redução Z deve ser definida!"},
        {"hora inválida", [](ReducaoZ& r) { r.horaReducao = "25:10:00"; }, CampoReducao::DataReducao,
         "A Data e Hora da Redução Z deve ser válida!"},
        {"sem CRZ", [](ReducaoZ& r) { r.numReducao = "0"; }, CampoReducao::NumReducao,
         "Deve ser definido o Número da Redução!"},
        {"sem GT", [](ReducaoZ& r) { r.grandeTotal = ""; }, CampoReducao::GrandeTotal,
         "O Grande Total deve ser definido!"},
        {"sem série", [](ReducaoZ& r) { r.numSerie = ""; }, CampoReducao::NumSerie, "Um Nº de Série deve ser definido!"},
        {"sem máquina", [](ReducaoZ& r) { r.numMaquina = ""; }, CampoReducao::NumMaquina,
         "Um Nº de Máquina deve ser definido!"},
        {"sem unidade", [](ReducaoZ& r) { r.unidadeNegocio = ""; }, CampoReducao::UnidadeNegocio,
         "Uma Unidade de Negócio deve ser definida!"},
        {"sem quantidade de alíquotas", [](ReducaoZ& r) { r.numAliquotas = ""; }, CampoReducao::NumAliquotas,
         "A Quantidade de Aliquotas tem que ser definida!"},
        {"alíquota vazia", [](ReducaoZ& r) { r.aliquotas[1].taxa = ""; }, CampoReducao::Aliquota,
         "Todas as alíquotas devem ser informadas!"},
        {"COO menor que o final", [](ReducaoZ& r) { r.cooRedZ = "149"; }, CampoReducao::CooRedZ,
         "O COO da Redução Z deve ser maior que o COO Inicial e o Final!"},
        {"final menor que o inicial", [](ReducaoZ& r) { r.cooInicial = "140"; r.cooFinal = "120"; },
         CampoReducao::CooInicial, "O COO Início Dia deve ser menor que o COO Final!"},
        {"dia sem vendas da máquina", [](ReducaoZ& r) { r.numMaquina = "2"; }, CampoReducao::NumMaquina,
         "Não existem vendas para a máquina e data escolhida!"},
        {"dia sem vendas", [](ReducaoZ& r) { r.dataMovimento = "06/03/2024"; }, CampoReducao::NumMaquina,
         "Não existem vendas para a máquina e data escolhida!"},
    };
    for (const Caso& c : casos) {
        ui().registros.clear();
        ReducaoZ r = nova();
        c.mudar(r);
        CampoReducao campo = CampoReducao::Nenhum;
        EXPECT_FALSE(gravarNova(r, &campo)) << c.nome;
        EXPECT_EQ(campo, c.campo) << c.nome;
        ASSERT_EQ(ui().registros.size(), 1u) << c.nome;
        EXPECT_EQ(ui().registros[0].texto, c.mensagem) << c.nome;
    }
    EXPECT_EQ(contar("SELECT COUNT(*) FROM TABELA_REDUCAOZ"), 0);
    EXPECT_EQ(serieDoCupom(1), "");   // a refused closing ties nothing
}

TEST_P(RegistroReducao, CooIgualAoFinalDoDiaAceito) {
    cupom(1, 1, std::nullopt, 5);
    ReducaoZ r = nova();
    r.cooRedZ = "150";
    r.cooInicial = "150";
    EXPECT_TRUE(gravarNova(r));
    ReducaoZ mesmoDia = nova();
    EXPECT_FALSE(gravarNova(mesmoDia));
    EXPECT_TRUE(ui().contem("Já existem lançamentos com o mesmo Nº de ECF, Nº de Série e Data Movimento!"));
}

TEST_P(RegistroReducao, QuantidadeSemCaixasCriaAsCaixasEPede) {
    cupom(1, 1, std::nullopt, 5);
    ReducaoZ r = nova();
    r.numAliquotas = "8";
    r.aliquotas.clear();
    r.aliquotasCriadas = false;
    CampoReducao campo{};
    EXPECT_FALSE(gravarNova(r, &campo));
    EXPECT_EQ(campo, CampoReducao::Aliquota);
    EXPECT_EQ(r.aliquotas.size(), 8u);
    EXPECT_TRUE(r.aliquotasCriadas);
}

TEST_P(RegistroReducao, CuponsSemSerieAmarradosSemPerguntar) {
    cupom(1, 1, std::nullopt, 5, 9);
    cupom(2, 1, std::string(""), 5, 23);
    cupom(3, 2, std::nullopt, 5);           // another till
    cupom(4, 1, std::nullopt, 6);           // another day
    ReducaoZ r = nova();
    ASSERT_TRUE(gravarNova(r));
    EXPECT_TRUE(ui().registros.empty());
    EXPECT_EQ(serieDoCupom(1), "SERIE-A");
    EXPECT_EQ(serieDoCupom(2), "SERIE-A");
    EXPECT_EQ(serieDoCupom(3), "");
    EXPECT_EQ(serieDoCupom(4), "");
}

TEST_P(RegistroReducao, CuponsDeOutraImpressoraSoComConfirmacao) {
    struct Caso {
        Resposta resposta;
        const char* serieDoTerceiro;
    } casos[] = {{Resposta::Sim, "SERIE-A"}, {Resposta::Nao, "SERIE-B"}};
    long link = 0;
    int dia = 5;
    for (const Caso& c : casos) {
        ui().registros.clear();
        const long semSerie = ++link, daMesma = ++link, daOutra = ++link;
        cupom(semSerie, 1, std::nullopt, dia);
        cupom(daMesma, 1, std::string("serie-a "), dia);   // the same printer, written loosely
        cupom(daOutra, 1, std::string("SERIE-B"), dia);
        ui().respostas = {c.resposta};
        ReducaoZ r = nova();
        r.dataMovimento = r.dataReducao = (dia < 10 ? "0" : "") + std::to_string(dia) + "/03/2024";
        r.numReducao = "1";   // no grand-total question in the way
        ASSERT_TRUE(gravarNova(r));
        ASSERT_EQ(ui().registros.size(), 1u);
        EXPECT_EQ(ui().registros[0].texto,
                  "As seguintes ECF's: \n - SERIE-B\nSerão substituídas pela ECF nº SERIE-A. Deseja continuar? ");
        EXPECT_TRUE(ui().registros[0].pergunta);
        EXPECT_EQ(serieDoCupom(semSerie), "SERIE-A");
        EXPECT_EQ(serieDoCupom(daOutra), c.serieDoTerceiro);
        ++dia;
    }
}

TEST_P(RegistroReducao, CuponsTodosDeOutraImpressoraTambemPerguntam) {
    cupom(1, 1, std::string("SERIE-B"), 5);
    ui().respostas = {Resposta::Nao};
    ReducaoZ r = nova();
    r.numReducao = "1";
    ASSERT_TRUE(gravarNova(r));
    EXPECT_TRUE(ui().contem("Serão substituídas pela ECF nº SERIE-A"));
    EXPECT_EQ(serieDoCupom(1), "SERIE-B");
}

TEST_P(RegistroReducao, GrandeTotalConferido) {
    cupom(1, 1, std::nullopt, 5);
    reducao("SERIE-A", 4, "1000");
    reducao("SERIE-A", 6, "9999");   // a later closing does not count
    reducao("SERIE-B", 4, "5");      // nor another printer's

    ReducaoZ certa = nova();
    EXPECT_EQ(VendaBrutaReducao(certa), Currency::deInteiro(165));
    EXPECT_TRUE(ConferirGrandeTotal(db(), certa));
    EXPECT_TRUE(ui().registros.empty());

    ReducaoZ errada = nova();
    errada.grandeTotal = "1.165,01";
    ui().respostas = {Resposta::Nao};
    CampoReducao campo{};
    EXPECT_FALSE(gravarNova(errada, &campo));
    EXPECT_EQ(campo, CampoReducao::GrandeTotal);
    ASSERT_EQ(ui().registros.size(), 1u);
    EXPECT_EQ(ui().registros[0].texto,
              "A soma dos valores informados na redução atual mais o valor do Grande Total da Redução Z anterior "
              "(04/03/2024) não confere com o valor informado no Grande Total desta redução.\n"
              "GT do dia 04/03/2024: R$ 1.000,00\n"
              "Venda Bruta desta redução: R$ 165,00\n"
              "GT desta redução: R$ 1.165,01\n"
              "Diferença dos valores: R$ 0,01\n\n"
              "Deseja gravar o registro mesmo assim?");
    EXPECT_EQ(contar("SELECT COUNT(*) FROM TABELA_REDUCAOZ"), 3);
    EXPECT_EQ(serieDoCupom(1), "");   // answered No: the coupons stay as they were

    ui().registros.clear();
    ui().respostas = {Resposta::Sim};
    EXPECT_TRUE(gravarNova(errada));
    EXPECT_EQ(serieDoCupom(1), "SERIE-A");
}

TEST_P(RegistroReducao, PrimeiraReducaoEContador1SemConferencia) {
    cupom(1, 1, std::nullopt, 5);
    cupom(2, 1, std::nullopt, 6);
    ReducaoZ primeira = nova();
    primeira.grandeTotal = "7,00";
    ASSERT_TRUE(gravarNova(primeira));
    ReducaoZ contador1 = nova();
    contador1.dataMovimento = contador1.dataReducao = "06/03/2024";
    contador1.numReducao = "1";
    contador1.grandeTotal = "3,00";
    ASSERT_TRUE(gravarNova(contador1));
    EXPECT_TRUE(ui().registros.empty());
}

TEST_P(RegistroReducao, UsuarioComumMudaSoContadoresValoresEVazios) {
    reducao("SERIE-A", 5, "1000", 10);
    db().COMANDO_Executar("UPDATE TABELA_REDUCAOZ SET NUM_MAQUINA = NULL", true);
    const long id = static_cast<long>(amb->numero("SELECT IDREDUCAO FROM TABELA_REDUCAOZ"));
    const ReducaoZ antes = armazenada(id);
    ReducaoZ r = antes;
    r.cooRedZ = "160";
    r.cooFinal = "155";
    r.isentos = "12,34";
    r.grandeTotal = "1.000,00";
    r.numMaquina = "7";
    r.unidadeNegocio = "2";            // was not empty: stays
    r.numSerie = "SERIE-B";            // not the operator's to change
    r.dataMovimento = "09/03/2024";
    r.aliquotas = {{"25", "1,00"}};
    ASSERT_TRUE(GravarReducaoZ(db(), r, false, &antes, false));
    const ReducaoZ depois = armazenada(id);
    EXPECT_EQ(depois.cooRedZ, "160");
    EXPECT_EQ(depois.cooFinal, "155");
    EXPECT_EQ(depois.isentos, "12,34");
    EXPECT_EQ(depois.numMaquina, "7");
    EXPECT_EQ(depois.unidadeNegocio, "1");
    EXPECT_EQ(depois.numSerie, "SERIE-A");
    EXPECT_EQ(depois.dataMovimento, "05/03/2024");
    EXPECT_EQ(amb->valor("SELECT ALIQUOTAS FROM TABELA_REDUCAOZ"), "17;");
    EXPECT_EQ(amb->valor("SELECT TOTALIZADORESTRIBUTADOS FROM TABELA_REDUCAOZ"), "100,00;");

    // The support user writes every field, the rates rebuilt from the boxes.
    r = depois;
    r.numAliquotas = "1";
    r.aliquotas = {{"25", "1,00"}};
    r.unidadeNegocio = "2";
    ASSERT_TRUE(GravarReducaoZ(db(), r, false, &depois, true));
    EXPECT_EQ(amb->valor("SELECT ALIQUOTAS FROM TABELA_REDUCAOZ"), "25;");
    EXPECT_EQ(amb->valor("SELECT UNIDADE_NEGOCIO FROM TABELA_REDUCAOZ"), "2");
}

TEST_P(RegistroReducao, FalhaAoGravarNaoDeixaCuponsAmarrados) {
    cupom(1, 1, std::nullopt, 5);
    if (GetParam() == Motor::PostgreSQL) {
        amb->sql("CREATE FUNCTION recusa_reducao() RETURNS trigger AS $$ BEGIN RAISE EXCEPTION 'recusada'; END; "
                 "$$ LANGUAGE plpgsql");
        amb->sql("CREATE TRIGGER recusa BEFORE INSERT ON TABELA_REDUCAOZ FOR EACH ROW "
                 "EXECUTE FUNCTION recusa_reducao()");
    } else {
        amb->sql("CREATE TRIGGER recusa BEFORE INSERT ON TABELA_REDUCAOZ BEGIN SELECT RAISE(ABORT, 'recusada'); END");
    }
    ReducaoZ r = nova();
    EXPECT_FALSE(gravarNova(r));
    EXPECT_TRUE(ui().contem("e a operação será cancelada!"));
    EXPECT_EQ(serieDoCupom(1), "");
    EXPECT_EQ(contar("SELECT COUNT(*) FROM TABELA_REDUCAOZ"), 0);
}

TEST_P(RegistroReducao, ApagarPerguntaAntes) {
    reducao("SERIE-A", 5, "10");
    std::vector<ReducaoZ> lista;
    ASSERT_TRUE(CarregarReducoes(db(), lista));
    ASSERT_EQ(lista.size(), 1u);
    ui().respostas = {Resposta::Nao};
    EXPECT_FALSE(DeletarReducaoZ(db(), lista[0]));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM TABELA_REDUCAOZ"), 1);
    ui().respostas = {Resposta::Sim};
    EXPECT_TRUE(DeletarReducaoZ(db(), lista[0]));
    EXPECT_EQ(contar("SELECT COUNT(*) FROM TABELA_REDUCAOZ"), 0);
    EXPECT_EQ(ui().registros[0].texto, "Deseja deletar o registro selecionado?");
}

TEST_P(RegistroReducao, ListasESerieCopiada) {
    reducao("SERIE-B", 6, "10");
    reducao("SERIE-A", 5, "10");
    auto itens = ListarReducoes(db());
    ASSERT_EQ(itens.size(), 2u);
    EXPECT_EQ(itens[0].dataMovimento, "05/03/2024");
    EXPECT_EQ(itens[0].numSerie, "SERIE-A");
    EXPECT_EQ(SeriesReducao(db(), true), (std::vector<std::string>{"SERIE-A", "SERIE-B"}));
    ReducaoZ r;
    r.versao = "antes";
    dados().executar("UPDATE TABELA_SPED_ECF SET VERSAOIMPRESSORA = NULL WHERE NUMSERIE = 'SERIE-B'");
    ASSERT_TRUE(CopiarDadosEcf(db(), "SERIE-B", r));
    EXPECT_EQ(r.marca, "BEMATECH");
    EXPECT_EQ(r.numEcf, "1");
    EXPECT_EQ(r.versao, "antes");   // a null column leaves the field as it was
}

ZELTA_MOTORES(RegistroReducao);

// The register as the screen drives it: fields set by column, New/Save/Cancel and browsing.
TEST_P(RegistroReducao, RegistroDaTelaIncluiAmarraENavega) {
    cupom(1, 1, std::nullopt, 5);
    reducao("SERIE-B", 4, "10", 1);
    RegistroReducaoZ reg(db(), false);
    ASSERT_TRUE(reg.Abrir());
    EXPECT_EQ(reg.Mostrador(), "  Registro 1/1");
    EXPECT_EQ(reg.valor("GRANDETOTAL"), "10,00");
    EXPECT_EQ(reg.valor("HORAREDUCAO"), "22:00:00");
    EXPECT_EQ(reg.valor("NUMALIQUOTAS"), "1");
    ASSERT_EQ(reg.aliquotas.size(), 1u);
    EXPECT_EQ(reg.aliquotas[0].taxa, "17");

    ASSERT_TRUE(reg.Novo());
    EXPECT_EQ(reg.Mostrador(), " Inclusão");
    const ReducaoZ r = nova();
    const std::pair<const char*, std::string> campos[] = {
        {"DATAMOVIMENTO", r.dataMovimento}, {"COOREDZ", r.cooRedZ},       {"COOINICIAL", r.cooInicial},
        {"COOFINAL", r.cooFinal},           {"DATAREDUCAO", r.dataReducao}, {"HORAREDUCAO", r.horaReducao},
        {"NUMEROREDUCAO", r.numReducao},    {"GRANDETOTAL", r.grandeTotal}, {"NUMSERIE", r.numSerie},
        {"NUMECF", r.numEcf},               {"NUM_MAQUINA", r.numMaquina},  {"UNIDADE_NEGOCIO", r.unidadeNegocio},
        {"NUMALIQUOTAS", "1"},              {"ISENTOS", "1.234,50"},       {"MARCAIMPRESSORA", "BEMATECH"}};
    for (const auto& [coluna, texto] : campos) reg.definir(coluna, texto);
    // The count typed but its boxes not laid out: they are made and must be filled.
    EXPECT_FALSE(reg.Gravar());
    EXPECT_EQ(reg.campoFoco(), "txtAliquotaPorcentagem0");
    ASSERT_EQ(reg.aliquotas.size(), 1u);
    reg.aliquotas[0] = {"17", "100,00"};
    ASSERT_TRUE(reg.Gravar());
    EXPECT_FALSE(reg.emInclusao());
    EXPECT_EQ(reg.Mostrador(), "  Registro 2/2");
    EXPECT_EQ(reg.valor("ISENTOS"), "1.234,50");
    EXPECT_EQ(serieDoCupom(1), "SERIE-A");
    EXPECT_EQ(amb->valor("SELECT TOTALIZADORESTRIBUTADOS FROM TABELA_REDUCAOZ WHERE NUMSERIE = 'SERIE-A'"), "100,00;");

    // A stored closing changed by an ordinary user: only the amount is written; Cancel
    // brings back what is stored.
    reg.definir("SANGRIA", "5,00");
    reg.definir("MARCAIMPRESSORA", "OUTRA");
    EXPECT_TRUE(reg.alterado());
    ASSERT_TRUE(reg.Gravar());
    EXPECT_EQ(amb->valor("SELECT MARCAIMPRESSORA FROM TABELA_REDUCAOZ WHERE SANGRIA = 5"), "BEMATECH");
    reg.definir("SANGRIA", "9,00");
    reg.Cancelar();
    EXPECT_EQ(reg.valor("SANGRIA"), "5,00");
    EXPECT_FALSE(reg.alterado());
}
