#include "errors/tratamento_erro.h"

#include <sys/stat.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include "base/data.h"
#include "base/interacao.h"
#include "base/sessao.h"
#include "base/texto.h"

namespace zelta {

namespace fs = std::filesystem;

namespace {

std::vector<std::string>& segredos() {
    static std::vector<std::string> s;
    return s;
}

// The report's timestamp: taken when a report starts, reused by its log entry.
std::string& horaAtual() {
    static std::string h;
    return h;
}

bool tamanhoVerificado = false;

std::function<std::string()>& fonteErrosServidor() {
    static std::function<std::string()> f;
    return f;
}

std::string carimbo() { return Data::agora().formatar("yyyy/mm/dd hh:nn:ss"); }

std::string pastaBase() {
    const std::string& b = sessao().diretorioBase;
    return b.empty() ? std::string("./") : b;
}

// Deletes a file, waiting at most 5 seconds for it to go.
void apagarComEspera(const fs::path& p) {
    auto inicio = std::chrono::steady_clock::now();
    std::error_code ec;
    while (fs::exists(p, ec) && std::chrono::steady_clock::now() - inicio < std::chrono::seconds(5)) {
        fs::permissions(p, fs::perms::owner_read | fs::perms::owner_write, fs::perm_options::add, ec);
        ui().processarEventos();
        fs::remove(p, ec);
        if (fs::exists(p, ec)) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

}  // namespace

void registrarSegredo(const std::string& segredo) {
    if (segredo.empty()) return;
    for (const auto& s : segredos()) if (s == segredo) return;
    segredos().push_back(segredo);
}

void limparSegredos() { segredos().clear(); }

std::string removerSegredos(std::string texto) {
    for (const auto& s : segredos()) {
        texto = Substituir(texto, ";pwd=" + s, "");
        texto = Substituir(texto, s, "***");
    }
    return texto;
}

void definirFonteErrosServidor(std::function<std::string()> f) { fonteErrosServidor() = std::move(f); }

void reiniciarVerificacaoTamanhoLog() { tamanhoVerificado = false; }

void sub_Grava_Log(const std::string& tipo, const std::string& texto, bool comHora, bool novaHora) {
    std::FILE* f = nullptr;
    try {
        fs::path pasta = fs::path(pastaBase()) / "LOGs";
        std::error_code ec;
        if (!fs::is_directory(pasta, ec)) fs::create_directories(pasta, ec);
        fs::path arq = pasta / ("Log_" + tipo + ".txt");
        if (!tamanhoVerificado && fs::exists(arq, ec)) {
            tamanhoVerificado = true;
            auto bytes = fs::file_size(arq, ec);
            double mb = ec ? 2147483647.0 / 1048576.0 : static_cast<double>(bytes) / 1048576.0;
            mb = std::round(mb * 100.0) / 100.0;
            if (mb >= 75.0) apagarComEspera(arq);
        }
        f = std::fopen(arq.c_str(), "ab");
        if (!f) throw std::runtime_error("não foi possível abrir " + arq.string());
        if (novaHora || horaAtual().empty()) horaAtual() = carimbo();
        std::string entrada = "\r\n";
        if (comHora) entrada += horaAtual() + " ";
        entrada += removerSegredos(texto);
        entrada += "\r\n";
        bool ok = std::fwrite(entrada.data(), 1, entrada.size(), f) == entrada.size();
        ok = std::fclose(f) == 0 && ok;
        f = nullptr;
        if (!ok) throw std::runtime_error("falha na gravação do log");
    } catch (const std::exception& e) {
        if (f) std::fclose(f);
        ui().mensagem("Ocorreu o erro 0 - " + removerSegredos(e.what()) + "! (mod_TratamentoErro.sub_Grava_Log)", Icone::Erro);
    }
}

void Sub_MsgErr_GravaLog(const std::string& textoOriginal, const std::string& rotina) {
    try {
        horaAtual() = carimbo();
        std::string texto = textoOriginal;
        if (fonteErrosServidor()) texto += fonteErrosServidor()();
        ui().mensagem(texto + "!\r\n(" + rotina + ")", Icone::Erro);
        sub_Grava_Log("Err", texto + "! (" + sessao().nomeExecutavel + ":" + rotina + ")", true, false);
        horaAtual().clear();
    } catch (const std::exception& e) {
        horaAtual().clear();
        ui().mensagem(std::string("Ocorreu o erro 0 - ") + e.what() + "! (mod_TratamentoErro.Sub_MsgErr_GravaLog)", Icone::Erro);
    }
}

void Sub_MsgErr_GravaLog(int numero, const std::string& descricao, const std::string& rotina) {
    Sub_MsgErr_GravaLog("Ocorreu o erro " + std::to_string(numero) + " - " + descricao, rotina);
}

}  // namespace zelta
