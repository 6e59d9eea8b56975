// A run started from a screen while another workstation's run holds the base: the screen says
// who holds it and since when and offers to wait. Cancelling leaves everything as it was;
// waiting tries the base again from the window's loop and starts the run as soon as the other
// lets go, keeping the base until its own run has ended. Both screens that start runs, on
// both engines.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <QLabel>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <filesystem>

#include "base/sessao.h"
#include "checks/critica.h"
#include "checks/recalculo_valores.h"
#include "efd/trava_execucao.h"
#include "fixture_telas.h"
#include "gui/base/espera_execucao.h"
#include "gui/base/qt_interacao.h"
#include "gui/corrections/frm_ope_recalcular_valores.h"
#include "pausa_trabalho.h"

using namespace zelta;
using namespace zelta::teste;
namespace fs = std::filesystem;

namespace {

const char* const HORA_OUTRA = "10:15";
const char* const QUEM_OUTRA = "MARIA/CAIXA2";

// Another workstation's run over March 2024, as the base sees it: on SQLite the base folder's
// lock file through a descriptor of its own, on the server the company's month through a
// connection of its own (another workstation has another base folder).
class OutraEstacao {
public:
    OutraEstacao(AmbienteSessao& amb, Motor motor) : motor_(motor) {
        if (motor_ == Motor::PostgreSQL) {
            EXPECT_TRUE(conexao_.BASE_Definir(amb.local(), {}, true, false));
        }
    }
    ~OutraEstacao() {
        liberar();
        conexao_.Fechar();
    }
    // Takes the base without waiting; false when someone holds it.
    bool tomar() {
        if (tomada_) return true;
        if (motor_ == Motor::SQLite) {
            fd_ = open(CaminhoTravaBase(sessao().diretorioBase).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
            if (fd_ < 0) return false;
            if (flock(fd_, LOCK_EX | LOCK_NB) != 0) {
                close(fd_);
                fd_ = -1;
                return false;
            }
            const std::string quem = std::string(HORA_OUTRA) + "\n" + QUEM_OUTRA + "\n";
            EXPECT_EQ(ftruncate(fd_, 0), 0);
            EXPECT_EQ(pwrite(fd_, quem.data(), quem.size(), 0), static_cast<ssize_t>(quem.size()));
        } else {
            chave_ = ChaveTravaServidor(conexao_, 2024, 3);
            auto rs = conexao_.CONSULTA_Carregar(
                "SELECT CASE WHEN pg_try_advisory_lock(" + std::to_string(chave_) + ") THEN 1 ELSE 0 END", true);
            if (!rs || rs->vazio() || rs->linha(0)[0].inteiro() != 1) return false;
            conexao_.CONSULTA_Carregar("SELECT set_config('application_name', 'Dravik|" + std::string(HORA_OUTRA) + "|" +
                                           QUEM_OUTRA + "', false)",
                                       true);
        }
        tomada_ = true;
        return true;
    }
    void liberar() {
        if (!tomada_) return;
        tomada_ = false;
        if (motor_ == Motor::SQLite) {
            flock(fd_, LOCK_UN);
            close(fd_);
            fd_ = -1;
        } else {
            conexao_.CONSULTA_Carregar("SELECT pg_advisory_unlock(" + std::to_string(chave_) + ")", true);
        }
    }

private:
    Motor motor_;
    Camada_BaseDados conexao_;
    bool tomada_ = false;
    int fd_ = -1;
    int64_t chave_ = 0;
};

enum class QualTela { Geracao, Recalculo };

// What the tests need of each screen that starts a run.
struct TelaComExecucao {
    virtual ~TelaComExecucao() = default;
    virtual bool iniciar() = 0;
    virtual EsperaExecucao* espera() = 0;
    virtual bool botaoHabilitado() = 0;
    virtual QString situacao() = 0;
    virtual bool emExecucao() = 0;
    // The run's work is in the database (the items' PIS) or in its log.
    virtual bool rodou() = 0;
    // Once the run has ended: it went through with the base held by this program.
    virtual void conferirFim() = 0;
};

class EsperaTelas : public testing::TestWithParam<std::tuple<Motor, QualTela>>, public FixtureTelas {
protected:
    void SetUp() override {
        if (!montar(std::get<0>(GetParam()))) GTEST_SKIP() << "sem servidor PostgreSQL (ZELTA_TEST_PG)";
        intervaloAnterior_ = EsperaExecucao::intervaloMs();
        EsperaExecucao::intervaloMs() = 40;
        if (std::get<1>(GetParam()) == QualTela::Geracao) {
            auto* g = geracaoProntaMarco2024();
            ASSERT_NE(g, nullptr);
            tela = std::make_unique<Geracao>(g, *this);
        } else {
            dadosMinimos();
            amb->sql("UPDATE TABELA_NOTA1 SET TIPO_IMPRESSAO = 2");   // a coupon: its items follow the register
            auto* r = qobject_cast<frm_Ope_Recalcular_Valores*>(principal().abrirTela(cmd::RECALCULAR_VALORES));
            ASSERT_NE(r, nullptr);
            r->MesApuracao->setCurrentIndex(2);
            r->AnoApuracao->setValue(2024);
            tela = std::make_unique<Recalculo>(r, *this);
        }
        // A stored rate the recalculation puts right from the product register.
        amb->sql("UPDATE TABELA_NOTA2 SET ALIQUOTA_PIS = 0.65");
        outra = std::make_unique<OutraEstacao>(*amb, std::get<0>(GetParam()));
        ASSERT_TRUE(outra->tomar());
    }
    void TearDown() override {
        tela.reset();
        outra.reset();
        if (intervaloAnterior_) EsperaExecucao::intervaloMs() = intervaloAnterior_;
        desmontar();
    }

    // Every stored value of the documents and their items.
    std::string documentos() {
        std::string t;
        for (const char* tabela : {"TABELA_NOTA1", "TABELA_NOTA2"}) {
            auto rs = amb->db.CONSULTA_Carregar(std::string("SELECT * FROM ") + tabela + " ORDER BY LINK", true);
            for (long i = 0; rs && i < rs->RecordCount(); ++i) {
                for (const Valor& v : rs->linha(i)) t += v.texto() + "|";
                t += "\n";
            }
        }
        return t;
    }
    static std::string mensagemEsperada() { return MensagemOutraExecucao(HORA_OUTRA, QUEM_OUTRA); }

    // The offer to wait, as it comes up.
    dlg_Aguardar_Execucao* dialogoOferecido() {
        EsperaExecucao* e = tela->espera();
        if (!e->ativa()) return nullptr;
        dlg_Aguardar_Execucao* d = e->dialogo();
        EXPECT_TRUE(d->isVisible());
        EXPECT_FALSE(d->isModal());
        EXPECT_EQ(ss(d->lblMensagem->text()), mensagemEsperada());
        EXPECT_EQ(d->btnAguardar->text(), QStringLiteral("&Aguardar"));
        EXPECT_EQ(d->btnCancelar->text(), QStringLiteral("&Cancelar"));
        return d;
    }
    // The wait has tried the base again at least n times (each try says so in the dialog).
    bool esperarTentativas(int n) {
        return EsperarAte([&] {
            auto* d = tela->espera()->dialogo();
            return d && d->lblSituacao->text().contains(QStringLiteral("tentativa %1,").arg(n));
        });
    }

    struct Geracao : TelaComExecucao {
        Geracao(frm_Ope_Gerar_Arquivo* t, EsperaTelas& f) : t(t), f(f) {
            ganchosGeracao().criticaEstaOK = [this] {
                chegouAChecagem = true;
                baseLivreDuranteARodada = this->f.outra->tomar();
                return false;   // the checks block the file: the run went past the lock
            };
        }
        bool iniciar() override { return t->Botao_Gerar_Click(); }
        EsperaExecucao* espera() override { return t->espera(); }
        bool botaoHabilitado() override { return t->Botao_Gerar->isEnabled() && t->MesApuracao->isEnabled(); }
        QString situacao() override { return t->lblFase->text(); }
        bool emExecucao() override { return t->emExecucao(); }
        bool rodou() override { return chegouAChecagem || !t->txtMensagemGeracao->toPlainText().isEmpty(); }
        void conferirFim() override {
            EXPECT_EQ(t->aguardarGeracao().resultado, ResultadoGeracao::Bloqueado);
            EXPECT_TRUE(chegouAChecagem);
            EXPECT_FALSE(baseLivreDuranteARodada);
        }
        frm_Ope_Gerar_Arquivo* t;
        EsperaTelas& f;
        bool chegouAChecagem = false;
        bool baseLivreDuranteARodada = true;
    };
    struct Recalculo : TelaComExecucao {
        Recalculo(frm_Ope_Recalcular_Valores* t, EsperaTelas& f) : t(t), f(f) {}
        bool iniciar() override { return t->btnRecalcVal_Click(); }
        EsperaExecucao* espera() override { return t->espera(); }
        bool botaoHabilitado() override { return t->btnRecalcVal->isEnabled() && t->MesApuracao->isEnabled(); }
        QString situacao() override { return t->lblMensagem->text(); }
        bool emExecucao() override { return t->emExecucao(); }
        bool rodou() override {
            return f.amb->ui.contem("Valores Atualizados") || f.amb->numero("SELECT ALIQUOTA_PIS FROM TABELA_NOTA2") != 0.65;
        }
        void conferirFim() override {
            EXPECT_EQ(t->aguardarRecalculo(), ResultadoRecalculo::Concluido);
            EXPECT_TRUE(f.amb->ui.contem("Valores Atualizados com Sucesso"));
            EXPECT_DOUBLE_EQ(f.amb->numero("SELECT ALIQUOTA_PIS FROM TABELA_NOTA2"), 1.65);
        }
        frm_Ope_Recalcular_Valores* t;
        EsperaTelas& f;
    };

    std::unique_ptr<OutraEstacao> outra;
    std::unique_ptr<TelaComExecucao> tela;

private:
    int intervaloAnterior_ = 0;
};

TEST_P(EsperaTelas, CancelarNaPerguntaOuDuranteAEsperaDeixaTudoComoEstava) {
    const std::string antes = documentos();
    const size_t mensagensAntes = amb->ui.registros.size();

    // Cancel at the question.
    EXPECT_FALSE(tela->iniciar());
    dlg_Aguardar_Execucao* d = dialogoOferecido();
    ASSERT_NE(d, nullptr);
    EXPECT_FALSE(tela->iniciar());   // a second click while it asks starts nothing
    d->btnCancelar->click();
    EXPECT_FALSE(tela->espera()->ativa());
    EXPECT_TRUE(tela->botaoHabilitado());
    EXPECT_FALSE(tela->emExecucao());

    // Cancel while waiting, after the base was tried again and found still taken.
    EXPECT_FALSE(tela->iniciar());
    d = dialogoOferecido();
    ASSERT_NE(d, nullptr);
    d->btnAguardar->click();
    EXPECT_TRUE(tela->espera()->aguardando());
    EXPECT_FALSE(tela->botaoHabilitado());
    EXPECT_TRUE(tela->situacao().startsWith(QStringLiteral("Aguardando o término da outra execução"))) << ss(tela->situacao());
    ASSERT_TRUE(esperarTentativas(2));
    d->btnCancelar->click();
    EXPECT_FALSE(tela->espera()->ativa());
    EXPECT_TRUE(tela->botaoHabilitado());
    EXPECT_TRUE(tela->situacao().isEmpty()) << ss(tela->situacao());

    // The other run ends: nothing starts behind the person's back.
    outra->liberar();
    QTest::qWait(5 * EsperaExecucao::intervaloMs());
    EXPECT_FALSE(tela->emExecucao());
    EXPECT_FALSE(tela->rodou());
    EXPECT_EQ(documentos(), antes);
    // The refusals were the dialog's alone: no message box, no error.
    EXPECT_EQ(amb->ui.registros.size(), mensagensAntes);
    EXPECT_FALSE(fs::exists(amb->dir / "LOGs" / "Log_Err.txt"));
    // Nothing of ours holds the base either.
    EXPECT_TRUE(outra->tomar());
    outra->liberar();
}

TEST_P(EsperaTelas, AguardarIniciaQuandoAOutraTerminaESeguraABaseAteOFim) {
    // The window's own timer keeps firing while the screen waits.
    int batidas = 0;
    QTimer relogio;
    QObject::connect(&relogio, &QTimer::timeout, [&] { ++batidas; });
    relogio.start(5);

    EXPECT_FALSE(tela->iniciar());
    dlg_Aguardar_Execucao* d = dialogoOferecido();
    ASSERT_NE(d, nullptr);
    d->btnAguardar->click();
    EXPECT_FALSE(d->btnAguardar->isEnabled());
    EXPECT_TRUE(d->barra->isVisible());
    EXPECT_EQ(d->barra->maximum(), 0);   // a bar that moves without an end
    ASSERT_TRUE(esperarTentativas(3));
    EXPECT_FALSE(tela->emExecucao());
    EXPECT_FALSE(tela->rodou());
    EXPECT_GT(batidas, 3);

    outra->liberar();
    ASSERT_TRUE(EsperarAte([&] { return tela->emExecucao() || tela->rodou(); }));
    EXPECT_FALSE(tela->espera()->ativa());
    tela->conferirFim();
    relogio.stop();
    EXPECT_TRUE(tela->botaoHabilitado());
    // The run let go of the base when it ended.
    EXPECT_TRUE(outra->tomar());
}

// A free base starts the run at once, without a word, and still holds it against others.
TEST_P(EsperaTelas, BaseLivreIniciaSemPerguntar) {
    outra->liberar();
    EXPECT_TRUE(tela->iniciar());
    EXPECT_FALSE(tela->espera()->ativa());
    tela->conferirFim();
}

std::string nomeCaso(const testing::TestParamInfo<std::tuple<Motor, QualTela>>& i) {
    return std::string(std::get<0>(i.param) == Motor::SQLite ? "SQLite" : "PostgreSQL") +
           (std::get<1>(i.param) == QualTela::Geracao ? "_Geracao" : "_Recalculo");
}

INSTANTIATE_TEST_SUITE_P(Telas, EsperaTelas,
                         testing::Combine(testing::Values(Motor::SQLite, Motor::PostgreSQL),
                                          testing::Values(QualTela::Geracao, QualTela::Recalculo)),
                         nomeCaso);

}  // namespace
