#pragma once
// Reads a generated EFD-Contribuições file back and checks it against the layout table: line
// form, field count, numbers, sizes and dates of each line, block order and hierarchy, and the
// counts of X990, 9900, 9990 and 9999. Used to check every file the tests generate.
#include <string>
#include <string_view>
#include <vector>

#include "efd/layout_registros.h"

namespace zelta {

struct RegistroLido {
    size_t linha = 0;                    // 1-based
    std::string reg;
    std::vector<std::string> valores;    // the values after REG, UTF-8
    const RegistroLayout* layout = nullptr;
    int versao = VERSAO_LEIAUTE_MAX;

    // Value of a field by its layout name ("VL_DOC"); empty when the record has no such field.
    std::string campo(std::string_view nome) const;
};

struct ProblemaEfd {
    size_t linha = 0;                    // 0: the file as a whole
    std::string reg;
    std::string descricao;
};

class LeitorArquivoEfd {
public:
    // Reads and checks a file (Windows-1252, CR LF). False when it cannot be read.
    bool ler(const std::string& caminho);
    // Checks the file's bytes as they would be on disk.
    void lerConteudo(std::string_view bytes);

    const std::vector<RegistroLido>& registros() const { return registros_; }
    const std::vector<ProblemaEfd>& problemas() const { return problemas_; }
    bool valido() const { return problemas_.empty(); }
    int versao() const { return versao_; }

    std::vector<const RegistroLido*> doTipo(std::string_view reg) const;
    const RegistroLido* primeiro(std::string_view reg) const;   // nullptr when absent
    size_t quantidade(std::string_view reg) const;
    // One problem per line, "linha 12 (C100): ..." — for test failure messages.
    std::string resumo() const;

private:
    void problema(size_t linha, std::string reg, std::string descricao);
    void verificarLinha(const RegistroLido& r);
    void verificarCampo(const RegistroLido& r, const CampoLayout& c, const std::string& v);
    void verificarEstrutura();
    void verificarContagens();

    std::vector<RegistroLido> registros_;
    std::vector<ProblemaEfd> problemas_;
    int versao_ = VERSAO_LEIAUTE_MAX;
    size_t linhas_ = 0;                  // physical lines, empty ones included
};

}  // namespace zelta
