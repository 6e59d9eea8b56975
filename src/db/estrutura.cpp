// Structure changes of the business database: queued by the callers, applied in order.
#include <cctype>
#include <string>
#include "base/interacao.h"
#include "base/texto.h"
#include "db/backend.h"
#include "db/camada_basedados.h"

namespace zelta {

namespace {

const char* const R_ESTRUTURA = "Camada_BaseDados.ESTRUTURA_Executar";

Camada_BaseDados_Estrutura item(int operacao, const std::string& tabela, bool ignorarErro) {
    Camada_BaseDados_Estrutura e;
    e.TipoOperacao = operacao;
    e.Tabela = tabela;
    e.IgnorarErro = ignorarErro;
    return e;
}

enum class Fila { Tabela, Campo, Indice };

// Failures that mean the object is already there.
bool jaExiste(Fila fila, int numero) {
    switch (fila) {
        case Fila::Tabela: return numero == erro::TABELA_EXISTE;
        case Fila::Campo: return numero == erro::CAMPO_EXISTE || numero == 3265;
        case Fila::Indice: return numero == erro::INDICE_EXISTE || numero == 3283;
    }
    return false;
}

bool ocupado(int numero) { return ehErroOcupado(numero) || numero == 3211 || numero == 3262; }

std::string simNao(bool b) { return b ? "Sim" : "Não"; }

std::string progresso(Fila fila, const Camada_BaseDados_Estrutura& e) {
    const std::string s = "\r\n\t";
    switch (fila) {
        case Fila::Tabela:
            return "\r\nCriando Tabela" + s + "Tabela: " + e.Tabela + s + "Campos: " + e.CamposSeparadosPorVirgula;
        case Fila::Campo:
            if (e.TipoOperacao == 4)
                return "\r\nAlterando Tamanho do Campo" + s + "Tabela: " + e.Tabela + s + "Campo: " + e.Campo + s +
                       "Tamanho: " + e.CampoDestino;
            return "\r\nCriando Campo" + s + "Tabela: " + e.Tabela + s + "Campo: " + e.Campo;
        case Fila::Indice:
            return "\r\nCriando Índice" + s + "Tabela: " + e.Tabela + s + "Índice: " + e.Indice + s + "Campos: " +
                   e.CamposSeparadosPorVirgula + s + "Índice Único: " + simNao(e.Unico) + s +
                   "Índice Primário: " + simNao(e.Primario);
    }
    return {};
}

}  // namespace

void Camada_BaseDados::Est_Tabela_Criar(const std::string& tabela, const std::string& campos, bool ignorarErro) {
    auto e = item(0, tabela, ignorarErro);
    e.CamposSeparadosPorVirgula = campos;
    EstruturaTabela.push_back(e);
}

void Camada_BaseDados::Est_Campo_Criar(const std::string& tabela, const std::string& campo, bool ignorarErro) {
    auto e = item(0, tabela, ignorarErro);
    e.Campo = campo;
    EstruturaCampo.push_back(e);
}

void Camada_BaseDados::Est_Campo_AlterarTamanho(const std::string& tabela, const std::string& campo, int tamanho,
                                                bool ignorarErro) {
    auto e = item(4, tabela, ignorarErro);
    e.Campo = campo;
    e.CampoDestino = "(" + std::to_string(tamanho) + ")";
    e.CampoTexto = true;
    EstruturaCampo.push_back(e);
}

void Camada_BaseDados::Est_Indice_Criar(const std::string& tabela, const std::string& campos, const std::string& indice,
                                        bool unico, bool primario, bool ignorarErro) {
    auto e = item(0, tabela, ignorarErro);
    e.CamposSeparadosPorVirgula = campos;
    e.Indice = indice;
    e.Unico = unico;
    e.Primario = primario;
    EstruturaIndice.push_back(e);
}

// "Nome Text(50)" -> "Nome VARCHAR(50)"; the name is everything up to the first blank.
std::string Camada_BaseDados::Est_TrocarTipoCampo(const std::string& campo) const {
    const bool pg = TipoBancoDados == TipoBanco::PostgreSQL;
    std::string t = Trim(campo);
    size_t b = t.find(' ');
    if (b == std::string::npos) return t;
    std::string nome = t.substr(0, b + 1);
    std::string resto = Trim(t.substr(b + 1));
    // The type word, an optional size in brackets, and whatever follows (kept).
    size_t i = 0;
    while (i < resto.size() && std::isalpha(static_cast<unsigned char>(resto[i]))) ++i;
    if (i == 0) return t;
    std::string palavra = Maiusculas(resto.substr(0, i));
    std::string tamanho;
    size_t j = resto.find_first_not_of(' ', i);
    if (j != std::string::npos && resto[j] == '(') {
        size_t fecha = resto.find(')', j);
        if (fecha == std::string::npos) return t;
        tamanho = Trim(resto.substr(j + 1, fecha - j - 1));
        if (tamanho.empty() || Fun_Somente_Numeros(tamanho) != tamanho) return t;
        i = fecha + 1;
    }
    std::string depois = Trim(resto.substr(i));
    std::string novo;
    if (palavra == "TEXT") novo = "VARCHAR(" + (tamanho.empty() ? std::string("255") : tamanho) + ")";
    else if (palavra == "MEMO") novo = "TEXT";
    else if (palavra == "BYTE" || palavra == "INTEGER" || palavra == "LONG") novo = "INTEGER";
    else if (palavra == "SINGLE" || palavra == "DOUBLE") novo = pg ? "DOUBLE PRECISION" : "REAL";
    else if (palavra == "DATE" || palavra == "DATETIME") novo = pg ? "TIMESTAMP" : "TEXT";
    else if (palavra == "CURRENCY") novo = pg ? "NUMERIC(19,4)" : "REAL";
    else if (palavra == "COUNTER") novo = pg ? "SERIAL PRIMARY KEY" : "INTEGER PRIMARY KEY AUTOINCREMENT";
    else novo = "INTEGER";   // yes/no
    if (!depois.empty()) novo += " " + depois;
    return nome + novo;
}

bool Camada_BaseDados::ESTRUTURA_Executar(bool mostrarErro) {
    if (!aberto()) return false;
    Erro_Limpar();
    std::vector<Camada_BaseDados_Estrutura>* filas[] = {&EstruturaTabela, &EstruturaCampo, &EstruturaIndice};
    const Fila tipos[] = {Fila::Tabela, Fila::Campo, Fila::Indice};

recomecar:
    for (int f = 0; f < 3; ++f) {
        auto& fila = *filas[f];
        for (auto& e : fila) {
            if (e.Criado) continue;
            std::string sql;
            switch (tipos[f]) {
                case Fila::Tabela: {
                    std::vector<std::string> defs;
                    for (const auto& d : Dividir(e.CamposSeparadosPorVirgula, ',')) defs.push_back(Est_TrocarTipoCampo(d));
                    sql = "CREATE TABLE " + e.Tabela + " (" + Juntar(defs, ", ") + ")";
                    break;
                }
                case Fila::Campo:
                    if (e.TipoOperacao == 0) sql = "ALTER TABLE " + e.Tabela + " ADD COLUMN " + Est_TrocarTipoCampo(e.Campo);
                    break;
                case Fila::Indice:
                    // A primary index is a unique one here: the auto-numbered column already
                    // is the table's key.
                    sql = std::string("CREATE ") + (e.Unico || e.Primario ? "UNIQUE " : "") + "INDEX " + e.Indice +
                          " ON " + e.Tabela + " (" + e.CamposSeparadosPorVirgula + ")";
                    break;
            }
            try {
                if (tipos[f] == Fila::Campo && e.TipoOperacao == 4) {
                    Erro_Limpar();
                    std::string n = Fun_Somente_Numeros(e.CampoDestino);
                    backend_->definirTempoLimite(TimeOutPadrao);
                    backend_->alterarTamanhoCampo(e.Tabela, e.Campo, std::stoi(n.empty() ? "0" : n));
                } else {
                    COMANDO_Executar(sql, true, TimeOutPadrao);
                }
                e.Criado = true;
            } catch (const ErroBanco& err) {
                bool cancelado = false;
                if (ocupado(err.numero)) {
                    Resposta r = ui().pergunta(
                        "As modificações na base de dados não puderam ser efetuadas pois a base de dados está ocupada!"
                        "\r\n\r\nGostaria de tentar fazer a operação novamente?",
                        Botoes::RepetirCancelar, Resposta::Cancelar, Icone::Erro);
                    if (r == Resposta::Repetir) goto recomecar;
                    cancelado = true;
                } else if (e.IgnorarErro || jaExiste(tipos[f], err.numero)) {
                    e.Criado = true;
                    continue;
                }
                ErroNumero = err.numero;
                ErroDescricao = err.what();
                std::string detalhe = progresso(tipos[f], e);
                // The items already applied leave the queue; the failed one and the rest stay.
                for (int g = 0; g < f; ++g) filas[g]->clear();
                std::erase_if(fila, [](const Camada_BaseDados_Estrutura& x) { return x.Criado; });
                // After Cancel the person has already been asked about the busy database.
                if (!cancelado) Erro_Tratar(mostrarErro, R_ESTRUTURA, detalhe, true, false, true, {});
                return false;
            }
        }
        fila.clear();
    }
    Est_Tabela_AtualizarVinculos();
    Erro_Limpar();
    return true;
}

}  // namespace zelta
