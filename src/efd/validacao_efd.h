#pragma once
// Our own validator of an EFD-Contribuições file (ours or another program's, layouts 002 to
// 006): every line against the layout table, the hierarchy and the block order, the counters
// of block 9 and the block closings, the block-0 registers each establishment uses, and block M
// reconciled with the document lines. One streaming pass that keeps only aggregates, so a file
// of millions of lines is read in seconds with flat memory.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zelta {

enum class Gravidade {
    Erro,    // the authority's validator would refuse the file
    Aviso,   // doubtful, or a rule the layout guide leaves open
};

struct AchadoValidacao {
    size_t linha = 0;          // 1-based; 0 = the file as a whole
    std::string reg;           // record of the line, when there is one
    Gravidade gravidade = Gravidade::Erro;
    std::string texto;         // UTF-8, Portuguese

    // "Linha 1132 M200: VL_TOT_CRED_DESC 84,59 maior que VL_TOT_CONT_NC_PER 81,60"; warnings
    // say so after the record ("Linha 40 0150: aviso: ...").
    std::string formatar() const;
};

struct ResultadoValidacao {
    bool lido = false;         // false: the file could not be opened or read
    std::string caminho;
    size_t linhas = 0;         // physical lines
    size_t erros = 0;
    size_t avisos = 0;
    // The findings in line order. A file of garbage can give millions of them: past the limit
    // they are only counted (naoListados).
    std::vector<AchadoValidacao> achados;
    size_t naoListados = 0;

    bool semErros() const { return lido && erros == 0; }
    // The closing line: "Validação: 1523 linhas, 0 erros, 2 avisos." (or why it was not read).
    std::string resumo() const;
};

inline constexpr size_t LIMITE_ACHADOS_LISTADOS = 100000;

// Validates the file at caminho. lido is false only when the file cannot be read at all.
ResultadoValidacao Validar_Arquivo_EFD(const std::string& caminho, size_t limiteListados = LIMITE_ACHADOS_LISTADOS);
// The same over the file's bytes (Windows-1252, CR LF), for tests and in-memory files.
ResultadoValidacao Validar_Conteudo_EFD(std::string_view bytes, size_t limiteListados = LIMITE_ACHADOS_LISTADOS);

// "1234,50" for 123450 cents; escala = number of decimals.
// The validation of a file's bytes in a thread of its own while its writer hands them over,
// in the order they go to the file: the writer need not read the file again afterwards. The
// result is Validar_Arquivo_EFD's for the same bytes.
class ValidacaoEmParalelo {
public:
    explicit ValidacaoEmParalelo(size_t limiteListados = LIMITE_ACHADOS_LISTADOS);
    ~ValidacaoEmParalelo();   // abandons a validation not concluded
    ValidacaoEmParalelo(const ValidacaoEmParalelo&) = delete;
    ValidacaoEmParalelo& operator=(const ValidacaoEmParalelo&) = delete;

    // The next bytes of the file. Waits while the validation is a few megabytes behind.
    void escrever(std::string_view bytes);
    // Once every byte was handed over: the result, with caminho as the file's path; nothing
    // when the validation could not run (the caller then validates the file itself).
    std::optional<ResultadoValidacao> concluir(const std::string& caminho);

private:
    struct Estado;
    std::unique_ptr<Estado> e_;
    std::string bloco_;   // the bytes not handed over yet (the writer's thread only)
    void entregar();
};

std::string Formatar_Decimal(long long valor, int escala = 2);

}  // namespace zelta
