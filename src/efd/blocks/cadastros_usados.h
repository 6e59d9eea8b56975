#pragma once
// Block 0 lists the participants, units and items of an establishment from queries over the
// period's documents, and the accounts from the CFOP-to-account register, before the documents
// are written. Some of them end up referred to by no record (a bill or a freight line carries
// no item code, an account mapped to a CFOP nobody used). The validator refuses such records,
// so once the file is complete the unused 0150, 0190, 0200 and 0500 are taken out and the
// counters of block 0 and block 9 follow.
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "efd/validacao_efd.h"

namespace zelta {

struct ResultadoDepuracao {
    bool ok = false;
    long removidos = 0;        // lines taken out
    bool lidoUmaVez = false;   // what the records refer to was gathered as the file was written
    // When asked for and the file was rewritten: the validation of the new file, made while it
    // was written (Validar_Arquivo_EFD's result for it).
    std::optional<ResultadoValidacao> validacao;
};

// Rewrites the finished file in place (through a temporary file beside it). A participant,
// unit or item stays when a record under an establishment of the same CNPJ refers to it (a
// unit also when a kept 0200 does); an account stays when any record refers to it. An
// establishment of block C or D with nothing under its C010/D010 is not identified there.
// `linha0111`, when given, is put after the 0110, whose IND_APRO_CRED then says the credits are
// apportioned by gross revenue ("2"): block 0 is written before the revenue it states is known,
// and before anyone knows whether a credit is common to several kinds of revenue.
// limiteValidacao, when not 0, asks for the validation of the rewritten file, with that limit
// of findings listed.
// lidos, when given, has had every byte of the file as it was written: what the records refer
// to was gathered then, and the file is read here only once (it is read twice otherwise, and
// when the bytes handed over are not the file's).
class CadastrosUsadosEmParalelo;
ResultadoDepuracao Fun_Depurar_Cadastros(const std::string& caminho, const std::string& linha0111 = {},
                                         size_t limiteValidacao = 0, CadastrosUsadosEmParalelo* lidos = nullptr);

// Gathers what the records of a file refer to in a thread of its own while the file's writer
// hands its bytes over, in the order they go to the file, for Fun_Depurar_Cadastros. With one
// core, or no thread to be had, it gathers nothing and the file is read afterwards.
class CadastrosUsadosEmParalelo {
public:
    CadastrosUsadosEmParalelo();
    ~CadastrosUsadosEmParalelo();   // abandons what was not taken
    CadastrosUsadosEmParalelo(const CadastrosUsadosEmParalelo&) = delete;
    CadastrosUsadosEmParalelo& operator=(const CadastrosUsadosEmParalelo&) = delete;

    // The next bytes of the file. Waits while the reading is a few megabytes behind.
    void escrever(std::string_view bytes);

private:
    struct Estado;
    friend ResultadoDepuracao Fun_Depurar_Cadastros(const std::string&, const std::string&, size_t,
                                                    CadastrosUsadosEmParalelo*);
    void entregar();
    std::unique_ptr<Estado> e_;
    std::string bloco_;   // the bytes not handed over yet (the writer's thread only)
};

}  // namespace zelta
