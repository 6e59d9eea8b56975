#include "efd/blocks/cadastros_usados.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <deque>
#include <functional>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <string_view>
#include <system_error>
#include <thread>
#include <vector>

#include "base/texto.h"
#include "db/leitura_paralela.h"
#include "efd/layout_registros.h"

namespace zelta {

namespace fs = std::filesystem;

namespace {

// "|REG|a|b|" -> {"REG", "a", "b"}, into a vector reused from line to line.
void campos(std::string_view linha, std::vector<std::string_view>& r) {
    r.clear();
    if (linha.empty() || linha.front() != '|') return;
    // What follows the last bar is no field (nothing, on a well-formed line).
    DividirEm(linha.substr(1), '|', r);
    r.pop_back();
}

std::vector<std::string_view> campos(std::string_view linha) {
    std::vector<std::string_view> r;
    campos(linha, r);
    return r;
}

// The lines of a file read in large blocks, each with its terminator as it stands: a line
// ends at LF, and the last may have none. What proxima hands out is valid until the next call.
// The bytes come from ler(buffer, size), which answers how many it put there (0: no more).
class LinhasDoArquivo {
public:
    using Ler = std::function<size_t(char*, size_t)>;
    explicit LinhasDoArquivo(Ler ler) : ler_(std::move(ler)) {}
    explicit LinhasDoArquivo(std::ifstream& in)
        : ler_([&in](char* buf, size_t tam) {
              in.read(buf, static_cast<std::streamsize>(tam));
              return static_cast<size_t>(in.gcount());
          }) {}

    bool proxima(std::string_view& bruta) {
        for (;;) {
            const char* inicio = buf_.data() + pos_;
            const size_t resto = buf_.size() - pos_;
            if (const void* lf = resto ? std::memchr(inicio, '\n', resto) : nullptr) {
                const size_t n = static_cast<size_t>(static_cast<const char*>(lf) - inicio) + 1;
                bruta = std::string_view(inicio, n);
                pos_ += n;
                return true;
            }
            if (fim_) {
                if (resto == 0) return false;
                bruta = std::string_view(inicio, resto);
                pos_ = buf_.size();
                return true;
            }
            buf_.erase(0, pos_);
            pos_ = 0;
            const size_t antes = buf_.size();
            buf_.resize(antes + BLOCO);
            const size_t lidos = ler_(buf_.data() + antes, BLOCO);
            buf_.resize(antes + lidos);
            if (lidos == 0) fim_ = true;
        }
    }

private:
    static constexpr size_t BLOCO = 1 << 20;
    Ler ler_;
    std::string buf_;
    size_t pos_ = 0;
    bool fim_ = false;
};

// A line without its terminator; cr and lf: whether it ended in CR LF, or LF alone, or neither.
std::string_view semTerminador(std::string_view bruta, bool& cr, bool& lf) {
    lf = !bruta.empty() && bruta.back() == '\n';
    if (lf) bruta.remove_suffix(1);
    cr = !bruta.empty() && bruta.back() == '\r';
    if (cr) bruta.remove_suffix(1);
    return bruta;
}

// The records whose line the rewrite may change (besides those it takes out): the 0110, the
// openings and closings of the blocks, the counters of block 9.
bool podeMudar(std::string_view reg) {
    if (reg == "0110" || reg == "9900" || reg == "9990" || reg == "9999") return true;
    return reg.size() == 4 && (reg.substr(1) == "001" || reg.substr(1) == "990");
}

bool ehCadastro(std::string_view reg) { return reg == "0150" || reg == "0190" || reg == "0200" || reg == "0500"; }
// The records that open an establishment's part of a block.
bool abreEstabelecimento(std::string_view reg) {
    return reg == "0140" || (reg.size() == 4 && reg.substr(1) == "010");
}

// Positions (after REG) of the fields a record refers to registers with, by layout version.
struct Referencias {
    std::vector<size_t> part, item, unid, cta;
    size_t cnpj = 0;   // 0: none
};

class MapaReferencias {
public:
    explicit MapaReferencias(int versao) : versao_(versao) {}
    const Referencias& de(std::string_view reg) {
        auto it = cache_.find(reg);
        if (it != cache_.end()) return it->second;
        Referencias r;
        if (const RegistroLayout* l = Layout_Registro(reg)) {
            const auto cs = l->camposDaVersao(versao_);
            for (size_t i = 1; i < cs.size(); ++i) {
                const std::string_view n = cs[i]->nome;
                if (n == "COD_PART") r.part.push_back(i - 1);
                else if (n == "COD_ITEM") r.item.push_back(i - 1);
                else if (n == "UNID" || n == "UNID_INV") r.unid.push_back(i - 1);
                else if (n == "COD_CTA") r.cta.push_back(i - 1);
                else if (n == "CNPJ" && abreEstabelecimento(reg)) r.cnpj = i;
            }
        }
        return cache_.emplace(std::string(reg), std::move(r)).first->second;
    }

private:
    int versao_;
    std::map<std::string, Referencias, std::less<>> cache_;
};

// A set of codes, added to without a copy of a code it already has.
struct Codigos : std::set<std::string, std::less<>> {
    void anotar(std::string_view codigo) {
        if (find(codigo) == end()) emplace(codigo);
    }
};

struct Usos {
    Codigos part, item, unid;
};

std::string_view campo(const std::vector<std::string_view>& c, size_t i) {
    return i + 1 < c.size() ? c[i + 1] : std::string_view();
}

// The first reading: what the records outside the lists refer to, per establishment (CNPJ);
// the lists themselves; the establishments of blocks C and D with nothing under them. Fed the
// file's lines one by one, each with its terminator, in order.
struct PrimeiraLeitura {
    struct Cadastro {
        long linha;
        std::string reg, estab, codigo, unidade;
    };
    int versao = VERSAO_LEIAUTE_MAX;
    std::map<std::string, Usos> usos;
    Codigos contas;
    std::vector<Cadastro> cadastros;
    std::map<std::string, long> contagem9900;
    std::set<long> estabelecimentosVazios;
    std::map<char, long> estabelecimentosPorBloco, vaziosPorBloco;
    long x010Aberto = -1;
    std::unique_ptr<MapaReferencias> mapa;
    std::string estab;
    Usos* doEstab = nullptr;   // usos[estab], looked up again when estab changes
    long n = 0;                // lines read
    unsigned long long bytes = 0;
    std::vector<std::string_view> c;

    void linha(std::string_view bruta) {
        bytes += bruta.size();
        const long esta = n++;
        bool cr, lf;
        campos(semTerminador(bruta, cr, lf), c);
        if (c.empty()) return;
        const std::string_view reg = c[0];
        if (reg == "0000" && c.size() > 1) versao = std::max(Versao_Leiaute(c[1]), VERSAO_LEIAUTE_MIN);
        if (!mapa) mapa = std::make_unique<MapaReferencias>(versao);
        if (reg == "9900" && c.size() > 2) {
            contagem9900[std::string(c[1])] = std::atol(std::string(c[2]).c_str());
            return;
        }
        // An establishment of block C or D whose X010 is followed by another X010 or the
        // closing has no document there and is not identified in that block.
        const bool blocoDoc = reg[0] == 'C' || reg[0] == 'D';
        if (x010Aberto >= 0 && blocoDoc && (reg.substr(1) == "010" || reg.substr(1) == "990")) {
            estabelecimentosVazios.insert(x010Aberto);
            ++vaziosPorBloco[reg[0]];
        }
        x010Aberto = -1;
        if (blocoDoc && reg.substr(1) == "010") {
            x010Aberto = esta;
            ++estabelecimentosPorBloco[reg[0]];
        }
        const Referencias& r = mapa->de(reg);
        if (r.cnpj) {
            estab = std::string(campo(c, r.cnpj - 1));
            doEstab = nullptr;
        }
        if (ehCadastro(reg)) {
            Cadastro k{esta, std::string(reg), estab, std::string(campo(c, reg == "0500" ? 4 : 0)), {}};
            if (reg == "0200") k.unidade = std::string(campo(c, 4));
            cadastros.push_back(std::move(k));
            return;
        }
        if (!doEstab) doEstab = &usos[estab];
        Usos& u = *doEstab;
        for (size_t i : r.part) u.part.anotar(campo(c, i));
        for (size_t i : r.item) u.item.anotar(campo(c, i));
        for (size_t i : r.unid) u.unid.anotar(campo(c, i));
        for (size_t i : r.cta) contas.anotar(campo(c, i));
    }
};

}  // namespace

// The writer's bytes go in blocks to a thread that splits them into lines for the first
// reading; the writer only waits when that thread is many blocks behind.
struct CadastrosUsadosEmParalelo::Estado {
    PrimeiraLeitura leitura;
    std::mutex m;
    std::condition_variable cv;
    std::deque<std::string> fila;
    bool fim = false, falhou = false;
    std::thread leitor;   // last: it ends before the rest goes

    // The next block handed over, or nothing once the writer is done.
    bool tirar(std::string& bloco) {
        {
            std::unique_lock<std::mutex> trava(m);
            cv.wait(trava, [&] { return !fila.empty() || fim; });
            if (fila.empty()) return false;
            bloco = std::move(fila.front());
            fila.pop_front();
        }
        cv.notify_all();
        return true;
    }
    void ler() {
        try {
            std::string bloco;
            size_t pos = 0;
            LinhasDoArquivo linhas([&](char* buf, size_t tam) -> size_t {
                if (pos == bloco.size()) {
                    if (!tirar(bloco)) return 0;
                    pos = 0;
                }
                const size_t n = std::min(tam, bloco.size() - pos);
                std::memcpy(buf, bloco.data() + pos, n);
                pos += n;
                return n;
            });
            for (std::string_view bruta; linhas.proxima(bruta);) leitura.linha(bruta);
        } catch (...) {
            std::lock_guard<std::mutex> trava(m);
            falhou = true;
            fila.clear();
        }
        cv.notify_all();
    }
    // Once the writer handed everything over: waits for the reading to end.
    void concluir() {
        {
            std::lock_guard<std::mutex> trava(m);
            fim = true;
        }
        cv.notify_all();
        if (leitor.joinable()) leitor.join();
    }
    ~Estado() { concluir(); }
};

namespace {
constexpr size_t BLOCO_USADOS = 1 << 17;
constexpr size_t BLOCOS_USADOS_NA_FILA = 32;
}  // namespace

CadastrosUsadosEmParalelo::CadastrosUsadosEmParalelo() {
    // With one core, reading the finished file costs less than handing its bytes over.
    if (leiturasSimultaneas() < 2) return;
    auto e = std::make_unique<Estado>();
    try {
        e->leitor = std::thread([x = e.get()] { x->ler(); });
    } catch (const std::system_error&) {
        return;   // no thread to be had: the file is read once it is finished
    }
    e_ = std::move(e);
    bloco_.reserve(BLOCO_USADOS);
}

CadastrosUsadosEmParalelo::~CadastrosUsadosEmParalelo() = default;

void CadastrosUsadosEmParalelo::entregar() {
    if (!e_ || bloco_.empty()) return;
    {
        std::unique_lock<std::mutex> trava(e_->m);
        e_->cv.wait(trava, [&] { return e_->fila.size() < BLOCOS_USADOS_NA_FILA || e_->falhou; });
        if (!e_->falhou) e_->fila.push_back(std::move(bloco_));
    }
    e_->cv.notify_all();
    bloco_ = std::string();
    bloco_.reserve(BLOCO_USADOS);
}

void CadastrosUsadosEmParalelo::escrever(std::string_view bytes) {
    if (!e_) return;
    bloco_.append(bytes);
    if (bloco_.size() >= BLOCO_USADOS) entregar();
}

ResultadoDepuracao Fun_Depurar_Cadastros(const std::string& caminho, const std::string& linha0111,
                                         size_t limiteValidacao, CadastrosUsadosEmParalelo* lidos) {
    ResultadoDepuracao res;
    std::ifstream in(caminho, std::ios::binary);
    if (!in) return res;

    // Pass 1, done while the file was written when its writer handed every byte over; read
    // from the file otherwise.
    std::unique_ptr<PrimeiraLeitura> feita;
    if (lidos && lidos->e_) {
        lidos->entregar();
        std::unique_ptr<CadastrosUsadosEmParalelo::Estado> e = std::move(lidos->e_);
        e->concluir();
        std::error_code ec;
        const auto tamanho = fs::file_size(caminho, ec);
        if (!e->falhou && !ec && e->leitura.bytes == tamanho)
            feita = std::make_unique<PrimeiraLeitura>(std::move(e->leitura));
    }
    res.lidoUmaVez = feita != nullptr;
    if (!feita) {
        feita = std::make_unique<PrimeiraLeitura>();
        LinhasDoArquivo linhas(in);
        for (std::string_view bruta; linhas.proxima(bruta);) feita->linha(bruta);
    }
    PrimeiraLeitura& p1 = *feita;
    std::map<std::string, Usos>& usos = p1.usos;
    const Codigos& contas = p1.contas;
    const std::vector<PrimeiraLeitura::Cadastro>& cadastros = p1.cadastros;
    std::map<std::string, long>& contagem9900 = p1.contagem9900;
    const std::set<long>& estabelecimentosVazios = p1.estabelecimentosVazios;
    std::map<char, long>& estabelecimentosPorBloco = p1.estabelecimentosPorBloco;
    const std::map<char, long>& vaziosPorBloco = p1.vaziosPorBloco;
    // A unit is used also by the items kept.
    for (const PrimeiraLeitura::Cadastro& k : cadastros)
        if (k.reg == "0200" && usos[k.estab].item.count(k.codigo)) usos[k.estab].unid.insert(k.unidade);

    std::set<long> fora = estabelecimentosVazios;
    std::map<std::string, long> removidos;   // by record
    for (const auto& [bloco, q] : vaziosPorBloco) removidos[std::string(1, bloco) + "010"] = q;
    for (const PrimeiraLeitura::Cadastro& k : cadastros) {
        const Usos& u = usos[k.estab];
        const bool usado = k.reg == "0500"   ? contas.count(k.codigo) > 0
                           : k.reg == "0150" ? u.part.count(k.codigo) > 0
                           : k.reg == "0190" ? u.unid.count(k.codigo) > 0
                                             : u.item.count(k.codigo) > 0;
        if (usado) continue;
        fora.insert(k.linha);
        ++removidos[k.reg];
    }
    const bool com0111 = !linha0111.empty();
    if (fora.empty() && !com0111) {
        res.ok = true;
        return res;
    }
    long linhas9900Removidas = 0;
    for (const auto& [reg, q] : removidos)
        if (contagem9900[reg] == q) ++linhas9900Removidas;
    // A block left without any establishment has no data.
    std::set<char> blocosSemDados;
    for (const auto& [bloco, q] : vaziosPorBloco)
        if (q == estabelecimentosPorBloco[bloco]) blocosSemDados.insert(bloco);

    // Pass 2: the file again without them, the counters corrected as they pass.
    const std::string temporario = caminho + ".depurando";
    {
        std::ofstream out(temporario, std::ios::binary | std::ios::trunc);
        if (!out) return res;
        // The new file is validated as it is written, in another thread.
        std::optional<ValidacaoEmParalelo> validacao;
        if (limiteValidacao > 0) validacao.emplace(limiteValidacao);
        // Written in pieces, to the file and to the validation alike; small enough that the
        // validation of a small month starts long before its last line is written.
        constexpr size_t PEDACO = 1 << 17;
        std::string pedaco;
        pedaco.reserve(PEDACO);
        auto despejar = [&] {
            out.write(pedaco.data(), static_cast<std::streamsize>(pedaco.size()));
            if (validacao) validacao->escrever(pedaco);
            pedaco.clear();
        };
        auto emitirBruta = [&](std::string_view bytes) {
            pedaco.append(bytes);
            if (pedaco.size() >= PEDACO) despejar();
        };
        auto emitir = [&](std::string_view texto, bool cr, bool fimDeLinha) {
            emitirBruta(texto);
            emitirBruta(std::string_view("\r\n").substr(cr ? 0 : 1, (cr ? 1 : 0) + (fimDeLinha ? 1 : 0)));
        };
        in.clear();
        in.seekg(0);
        std::map<char, long> foraDoBloco;
        long total = 0;
        long n = 0;
        auto proximoFora = fora.begin();   // the lines taken out, in order
        LinhasDoArquivo relidas(in);
        for (std::string_view bruta; relidas.proxima(bruta); ++n) {
            bool cr, fimDeLinha;
            const std::string_view linha = semTerminador(bruta, cr, fimDeLinha);
            while (proximoFora != fora.end() && *proximoFora < n) ++proximoFora;
            const bool tirar = proximoFora != fora.end() && *proximoFora == n;
            // Most lines pass as they are: only those taken out or that may change are split.
            const size_t fimReg = linha.empty() || linha.front() != '|' ? std::string::npos : linha.find('|', 1);
            if (fimReg != std::string::npos && !tirar && !podeMudar(linha.substr(1, fimReg - 1))) {
                emitirBruta(bruta);
                continue;
            }
            const auto c = campos(linha);
            std::string saida(linha);
            if (!c.empty()) {
                const std::string_view reg = c[0];
                if (tirar) {
                    ++foraDoBloco[reg[0]];
                    ++total;
                    continue;
                }
                auto comValor = [&](const std::string& v) {
                    return "|" + std::string(reg) + (reg == "9900" ? "|" + std::string(c[1]) : std::string()) + "|" +
                           v + "|";
                };
                auto numero = [&](size_t i) { return std::atol(std::string(c[i]).c_str()); };
                // The 0111 goes after the 0110, and its count after that of the 0110.
                const long mais = com0111 ? 1 : 0;
                const std::string fim = std::string(cr ? "\r" : "") + (fimDeLinha ? "\n" : "");
                if (com0111 && reg == "0110") {
                    // Credits apportioned by gross revenue: IND_APRO_CRED 2.
                    if (c.size() > 2) {
                        saida = "|";
                        for (size_t i = 0; i < c.size(); ++i) saida += std::string(i == 2 ? "2" : c[i]) + "|";
                    }
                    saida += fim + linha0111;
                } else if (com0111 && reg == "9900" && c.size() > 2 && c[1] == "0110") {
                    saida += fim + "|9900|0111|1|";
                }
                if (reg.size() == 4 && reg.substr(1) == "001" && blocosSemDados.count(reg[0])) {
                    saida = comValor("1");
                } else if (reg == "0990" && c.size() > 1) {
                    saida = comValor(std::to_string(numero(1) - foraDoBloco['0'] + mais));
                } else if (reg.size() == 4 && reg.substr(1) == "990" && reg[0] != '9' && c.size() > 1) {
                    saida = comValor(std::to_string(numero(1) - foraDoBloco[reg[0]]));
                } else if (reg == "9900" && c.size() > 2) {
                    const std::string tipo(c[1]);
                    long q = numero(2);
                    if (removidos.count(tipo)) {
                        q -= removidos[tipo];
                        if (q == 0) {
                            ++total;
                            continue;
                        }
                    }
                    if (tipo == "9900") q += mais - linhas9900Removidas;
                    if (tipo != "0110") saida = comValor(std::to_string(q));
                } else if (reg == "9990" && c.size() > 1) {
                    saida = comValor(std::to_string(numero(1) - linhas9900Removidas + mais));
                } else if (reg == "9999" && c.size() > 1) {
                    saida = comValor(std::to_string(numero(1) - total + 2 * mais));
                }
            }
            emitir(saida, cr, fimDeLinha);
        }
        despejar();
        out.flush();
        if (!out) {
            std::error_code ec;
            fs::remove(temporario, ec);
            return res;
        }
        res.removidos = total;
        if (validacao) res.validacao = validacao->concluir(caminho);
    }
    in.close();
    std::error_code ec;
    fs::rename(temporario, caminho, ec);
    if (ec) {
        fs::remove(temporario, ec);
        return res;
    }
    res.ok = true;
    return res;
}

}  // namespace zelta
