#include "efd/validacao_geracao.h"

#include <filesystem>
#include <optional>

#include "efd/execucao.h"
#include "efd/geracao.h"
#include "efd/validacao_efd.h"

namespace zelta {

namespace fs = std::filesystem;

std::string Nome_Arquivo_Com_Erros(const std::string& caminho) {
    const fs::path p(caminho);
    const std::string ext = p.extension().string();
    return (p.parent_path() / (p.stem().string() + " - COM ERROS" + (ext.empty() ? std::string(".txt") : ext))).string();
}

ValidacaoArquivoGerado Validar_Arquivo_Gerado(const std::string& caminhoEscrito, const std::string& caminhoFinal) {
    ExecucaoSPED& r = execucao();
    r.mensagem(Hora_Log() + " Validando o arquivo...", false);
    std::optional<ResultadoValidacao> feita = std::move(r.validacaoDoArquivo);
    r.validacaoDoArquivo.reset();
    const ResultadoValidacao v = feita && feita->caminho == caminhoEscrito
                                     ? std::move(*feita)
                                     : Validar_Arquivo_EFD(caminhoEscrito, ACHADOS_NO_LOG);
    r.mensagem(v.semErros() ? "OK!" : "", true);
    for (const auto& a : v.achados) r.mensagem("   " + a.formatar(), true);
    if (v.naoListados) r.mensagem("   ... e mais " + std::to_string(v.naoListados) + " achados", true);
    r.mensagem(" " + v.resumo(), true);

    ValidacaoArquivoGerado res;
    res.aprovado = v.semErros();
    res.resumo = v.resumo();
    res.erros = v.erros;
    res.avisos = v.avisos;
    res.caminho = caminhoEscrito;
    if (res.aprovado) return res;

    const std::string comErros = Nome_Arquivo_Com_Erros(caminhoFinal);
    std::error_code ec;
    fs::rename(fs::path(caminhoEscrito), fs::path(comErros), ec);
    if (!ec) res.caminho = comErros;
    r.mensagem(" O arquivo ficou em " + res.caminho + " para conferência.", true);
    return res;
}

}  // namespace zelta
