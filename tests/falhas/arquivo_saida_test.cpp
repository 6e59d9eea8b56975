// The file and its side reports are written aside and replace the month's earlier files only
// when the run succeeds: a write the system refuses half way, or a cancel, leaves the earlier
// files byte for byte and no temporary behind.
#include <fcntl.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

#include "falhas/fixture_falhas.h"

using namespace zelta;
using namespace zelta::teste;
namespace fs = std::filesystem;

namespace {

// The descriptor this process has open on a file whose path holds the text (-1 when none).
int descritorDe(const std::string& trecho, const std::string& fim = {}) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator("/proc/self/fd", ec)) {
        const std::string alvo = fs::read_symlink(e.path(), ec).string();
        if (alvo.find(trecho) != std::string::npos && alvo.ends_with(fim)) return std::stoi(e.path().filename().string());
    }
    return -1;
}
int descritorDoProvisorio() { return descritorDe("/SPED Pis-Cofins/.SPED PC", ".tmp"); }

// From now on the descriptor writes to a device that is always full.
void encherDisco(int fd) {
    ASSERT_GE(fd, 0);
    const int cheio = ::open("/dev/full", O_WRONLY);
    ASSERT_GE(cheio, 0);
    ASSERT_GE(::dup2(cheio, fd), 0);
    ::close(cheio);
}

class ArquivoSaida : public FalhasTeste {};

TEST_P(ArquivoSaida, FalhaDeEscritaOuCancelamentoMantemOsArquivosAnteriores) {
    const std::string caminho = gerarArquivoAnterior();
    // An earlier side report of the month, and an earlier file of the month under another
    // name (other document kinds): a failed run touches neither.
    const std::string pendencias = pastaSaida() + "/NFe_com_Pendencias.txt";
    const std::string outroDoMes = pastaSaida() + "/SPED PC - Março.2024 - Saídas e Cupons.txt";
    for (const std::string& p : {pendencias, outroDoMes}) std::ofstream(p, std::ios::binary) << "anterior\r\n";
    const std::string arquivoAntes = lerBytes(caminho);
    // The new run would write other values.
    db.COMANDO_Executar("UPDATE TABELA_NOTA2 SET VALOR = 250", true);

    enum class Modo { DiscoCheio, Cancelar };
    for (Modo modo : {Modo::DiscoCheio, Modo::Cancelar}) {
        SCOPED_TRACE(modo == Modo::DiscoCheio ? "disco cheio" : "cancelar");
        ui.registros.clear();
        bool feito = false;
        // Once block A is written: the open temporary now writes to a device that is always
        // full, as a disk that filled up during the run.
        ui.aoProcessarEventos = [&] {
            if (feito || execucao().escritor.Quantidade_Registros("A990") != 1) return;
            feito = true;
            if (modo == Modo::Cancelar) {
                execucao().cancelar = true;
                return;
            }
            encherDisco(descritorDoProvisorio());
        };
        const RetornoGeracao r = Gerar_Arquivo_EFD(parametros());
        ui.aoProcessarEventos = nullptr;
        EXPECT_TRUE(feito);
        if (modo == Modo::DiscoCheio) {
            EXPECT_EQ(r.resultado, ResultadoGeracao::FalhaEscrita) << execucao().log;
            EXPECT_NE(r.mensagem.find("Não foi possível gravar o arquivo " + caminho), std::string::npos) << r.mensagem;
            EXPECT_TRUE(ui.contem(r.mensagem));
            EXPECT_NE(logErros().find("Não foi possível gravar"), std::string::npos) << logErros();
        } else {
            EXPECT_EQ(r.resultado, ResultadoGeracao::Cancelado);
        }
        EXPECT_FALSE(ui.contem("Arquivo gerado com sucesso!"));
        EXPECT_EQ(lerBytes(caminho), arquivoAntes);
        EXPECT_EQ(lerBytes(pendencias), "anterior\r\n");
        EXPECT_EQ(lerBytes(outroDoMes), "anterior\r\n");
        EXPECT_TRUE(temporarios().empty());
    }

    // A run that succeeds replaces them all: the file, the month's other file, the report that
    // no longer applies.
    ui.registros.clear();
    const RetornoGeracao r = Gerar_Arquivo_EFD(parametros());
    ASSERT_EQ(r.resultado, ResultadoGeracao::Gerado) << execucao().log;
    EXPECT_NE(lerBytes(caminho), arquivoAntes);
    EXPECT_NE(lerBytes(caminho).find("|9999|"), std::string::npos);
    EXPECT_FALSE(fs::exists(pendencias));
    EXPECT_FALSE(fs::exists(outroDoMes));
    EXPECT_TRUE(temporarios().empty());
}

// A validation report the disk cut short would list fewer problems than the run found: the
// run says so instead of pointing at it.
TEST_P(ArquivoSaida, RelatorioDeValidacaoCortado) {
    // A customer whose CNPJ is wrong gives the report a section.
    ASSERT_TRUE(db.COMANDO_Executar("UPDATE TABELA_CLI SET CNPJ = '11444777000100'", true));
    Registrar_Critica_Na_Geracao();
    bool feito = false;
    ganchosCritica().simularPasso = [&](const std::string&) -> std::optional<bool> {
        if (!feito) {
            feito = true;
            encherDisco(descritorDe("/LOGs/SPED_PC_-_Erros_Validacao.txt"));
        }
        return std::nullopt;
    };
    const RetornoGeracao r = Gerar_Arquivo_EFD(parametros());
    EXPECT_TRUE(feito);
    EXPECT_EQ(r.resultado, ResultadoGeracao::FalhaBanco) << execucao().log;
    EXPECT_NE(r.mensagem.find("O relatório de validação"), std::string::npos) << r.mensagem;
    EXPECT_NE(r.mensagem.find("não pôde ser gravado por inteiro"), std::string::npos) << r.mensagem;
    EXPECT_FALSE(ui.contem("Existem Inconsistências"));
    EXPECT_TRUE(ui.abertos.empty());
    EXPECT_NE(logErros().find("não pôde ser gravado por inteiro"), std::string::npos);
}

ZELTA_MOTORES(ArquivoSaida);

}  // namespace
