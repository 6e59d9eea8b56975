// SQL fragments that differ between the engines, or that must never be written by hand
// (literal texts, dates, amounts). Every builder answers its piece with a blank before and
// after, so pieces can be joined without care.
#include <optional>
#include <string>
#include "base/texto.h"
#include "db/backend.h"
#include "db/camada_basedados.h"

namespace zelta {

namespace {
std::string semZerosFinais(std::string s) {
    if (s.find('.') != std::string::npos) {
        while (!s.empty() && s.back() == '0') s.pop_back();
        if (!s.empty() && s.back() == '.') s.pop_back();
    }
    if (s.empty() || s == "-") s = "0";
    return s;
}
}  // namespace

std::string Camada_BaseDados::Con_Textos(const std::vector<std::string>& textos) const {
    std::string r;
    for (const std::string& t : textos) r += (r.empty() ? "" : ",") + Con_Texto(t);
    return r;
}

std::string Camada_BaseDados::Con_Texto(const std::string& texto) const {
    std::string r = " '";
    r.reserve(texto.size() + 4);
    for (char c : texto) {
        if (c == '\0') continue;   // would cut the statement short on the server
        r += c;
        if (c == '\'') r += '\'';
    }
    return r + "' ";
}

std::string Camada_BaseDados::Con_Boolean(bool v) const { return v ? " -1 " : " 0 "; }

// Dates are written as ISO literals, always with the time (text comparison in SQLite needs
// the one form): " '2024-03-05 00:00:00' ". Without comHora the time is dropped.
std::string Camada_BaseDados::Con_DataHora(const std::string& data, bool comHora, bool /*comFormatacao*/,
                                           bool comApostrofe, bool soHora) const {
    const std::string q = comApostrofe ? "'" : "";
    std::string t = Trim(data);
    std::optional<Data> d = Data::analisar(t);
    if (soHora) {
        if (!comHora) return " " + q + q + " ";
        if (d) return " " + q + d->iso().substr(11) + q + " ";
        // A time alone ("23:59:59"): accepted only when it is one.
        auto h = Data::analisar("01/01/2000 " + t);
        if (h) return " " + q + h->iso().substr(11) + q + " ";
        return comApostrofe ? Con_Texto(t) : std::string(" NULL ");
    }
    if (!d) return comApostrofe ? Con_Texto(t) : std::string(" NULL ");
    Data v = comHora ? *d : d->soData();
    return " " + q + v.iso() + q + " ";
}

std::string Camada_BaseDados::Con_DataHora(const Data& d, bool comHora) const {
    if (d.vazia()) return " NULL ";
    return " '" + (comHora ? d : d.soData()).iso() + "' ";
}

std::string Camada_BaseDados::Con_Valor(const std::string& valor) const {
    std::string v = Trim(valor);
    if (v.empty()) return " NULL ";
    if (v.find(',') != std::string::npos && v.find('.') != std::string::npos) v = Substituir(v, ".", "");
    v = Substituir(v, ",", ".");
    return "(" + v + ")";
}

std::string Camada_BaseDados::Con_Valor(Currency v) const {
    return "(" + semZerosFinais(v.paraSql()) + ")";
}

std::string Camada_BaseDados::Con_IsNull(const std::string& expr, bool negar) const {
    return " " + expr + " IS " + (negar ? " NOT " : "") + " NULL ";
}

std::string Camada_BaseDados::Con_IIf(const std::string& cond, const std::string& verdadeiro,
                                      const std::string& falso, bool naoFinalizar) const {
    std::string r = " (CASE WHEN " + cond + " THEN " + verdadeiro + " ELSE " + falso;
    if (!naoFinalizar) r += " END) ";
    return r;
}

std::string Camada_BaseDados::Con_Trim(const std::string& expr) const { return " TRIM(" + expr + ") "; }

std::string Camada_BaseDados::Con_Ucase(const std::string& expr) const { return " UPPER(" + expr + ") "; }

std::string Camada_BaseDados::Con_Mid(const std::string& expr, int inicio, int tamanho) const {
    return " SUBSTR(" + expr + "," + std::to_string(inicio) + "," + std::to_string(tamanho) + ") ";
}

std::string Camada_BaseDados::Con_Left(const std::string& expr, int n) const {
    return " SUBSTR(" + expr + ",1," + std::to_string(n) + ") ";
}

std::string Camada_BaseDados::Con_Right(const std::string& expr, int n) const {
    if (TipoBancoDados == TipoBanco::PostgreSQL) return " RIGHT(" + expr + "," + std::to_string(n) + ") ";
    if (n <= 0) return " '' ";
    return " SUBSTR(" + expr + ",-" + std::to_string(n) + ") ";
}

std::string Camada_BaseDados::Con_Len(const std::string& expr) const { return " LENGTH(" + expr + ") "; }

std::string Camada_BaseDados::Con_InStr(const std::string& expr, const std::string& procurar, int inicio) const {
    const char* funcao = TipoBancoDados == TipoBanco::PostgreSQL ? "STRPOS" : "INSTR";
    std::string alvo = "'" + Substituir(procurar, "'", "") + "'";
    if (inicio <= 0) return std::string(" ") + funcao + "(" + expr + "," + alvo + ") ";
    // Neither engine takes a start position: search the rest and give the position in the whole.
    std::string s = std::to_string(inicio);
    std::string busca = std::string(funcao) + "(SUBSTR(" + expr + "," + s + ")," + alvo + ")";
    return " (CASE WHEN " + busca + " > 0 THEN " + busca + " + " + s + " - 1 ELSE 0 END) ";
}

std::string Camada_BaseDados::Con_CaracterEspecial(const std::string& padrao) const {
    std::string r = padrao;
    for (char& c : r) {
        if (c == '*') c = '%';
        else if (c == '?') c = '_';
    }
    return r;
}

std::string Camada_BaseDados::Con_Format(const std::string& expr, int codigo) const {
    const bool pg = TipoBancoDados == TipoBanco::PostgreSQL;
    switch (codigo) {
        case 16:
            return pg ? " TO_CHAR(CAST(" + expr + " AS TIMESTAMP), 'DD/MM/YYYY') "
                      : " STRFTIME('%d/%m/%Y', " + expr + ") ";
        case 23:
            // Half away from zero on the decimal value in both (see the SQLite function).
            return pg ? " ROUND(CAST(" + expr + " AS NUMERIC),2) " : " ARREDONDA_DINHEIRO(" + expr + ") ";
        default:
            return {};
    }
}

std::string Camada_BaseDados::Con_ArredondaDinheiro(const std::string& expr) const { return Con_Format(expr, 23); }

std::string Camada_BaseDados::Con_Concat(const std::vector<std::string>& partes) const {
    return " (" + Juntar(partes, " || ") + ") ";
}

std::string Camada_BaseDados::Con_ComoTexto(const std::string& expr) const {
    return TipoBancoDados == TipoBanco::PostgreSQL ? " CAST(" + expr + " AS VARCHAR) " : " CAST(" + expr + " AS TEXT) ";
}

// SQLite truncates a real toward zero when it casts; PostgreSQL would round, so it truncates
// first. BIGINT there because SQLite's INTEGER is 64-bit.
std::string Camada_BaseDados::Con_ComoInteiro(const std::string& expr) const {
    return TipoBancoDados == TipoBanco::PostgreSQL ? " CAST(TRUNC(CAST(" + expr + " AS NUMERIC)) AS BIGINT) "
                                                   : " CAST(" + expr + " AS INTEGER) ";
}

}  // namespace zelta
