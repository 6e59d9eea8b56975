// The Redução Z texts read as stored values and back, and the columns of the fields.
#include "registers/reducao_z_interno.h"

#include "base/formato.h"
#include "base/texto.h"
#include "errors/tratamento_erro.h"

namespace zelta::reducao_z_interno {

const std::string MODULO = "frm_Cad_Reducao_Z.";

void relatar(const std::exception& e, const char* rotina) {
    int n = erro::GENERICO;
    if (auto* b = dynamic_cast<const ErroBanco*>(&e)) n = b->numero;
    Sub_MsgErr_GravaLog(n, e.what(), MODULO + rotina);
}

// ---- texts <-> values

long long contador(const std::string& texto) {
    const std::string d = Fun_Somente_Numeros(texto);
    return d.empty() ? 0 : std::stoll(d.substr(0, 18));
}

Valor numeroOuNulo(const std::string& texto) {
    const std::string d = Fun_Somente_Numeros(texto);
    return d.empty() ? Valor() : Valor(std::stoll(d.substr(0, 18)));
}

Valor textoOuNulo(const std::string& texto) {
    const std::string t = Trim(texto);
    return t.empty() ? Valor() : Valor(t);
}

// An amount typed in the Brazilian form; empty is null. A text that is no amount throws
// ValorInvalido, so the save stops before anything is written.
std::optional<Currency> dinheiro(const std::string& texto) {
    const std::string t = Trim(texto);
    if (t.empty()) return std::nullopt;
    auto c = Currency::analisar(t);
    if (!c) throw ValorInvalido();
    return c;
}
Currency dinheiroOuZero(const std::string& texto) {
    auto c = Currency::analisar(Trim(texto));
    return c ? *c : Currency();
}
// An empty amount of a closing is stored as 0: the file's writer refuses a closing whose
// totalizers are null, so a field left empty would stop the whole generation.
Valor valorDinheiro(const std::string& texto) {
    auto c = dinheiro(texto);
    return Valor((c ? *c : Currency()).paraSql());
}

std::optional<Data> dataTexto(const std::string& texto) {
    const std::string t = Trim(texto);
    if (Fun_Somente_Numeros(t).empty()) return std::nullopt;
    return Data::analisar(t);
}
Valor dataOuNulo(const std::string& texto) {
    auto d = dataTexto(texto);
    return d ? Valor(d->iso()) : Valor();
}

std::string moeda(Currency v) {
    return v < Currency() ? "-R$ " + Fmt_Milhar(-v, 2) : "R$ " + Fmt_Milhar(v, 2);
}

std::string textoDinheiro(const Valor& v) { return v.nulo() ? std::string() : Fmt_Milhar(v.dinheiro(), 2); }
std::string textoData(const Valor& v) { return v.nulo() ? std::string() : v.data().ddmmyyyy_barras(); }

Valor valorColuna(const Coluna& c, const ReducaoZ& r) {
    const std::string& t = r.*(c.campo);
    switch (c.tipo) {
        case Tipo::Texto: return textoOuNulo(t);
        case Tipo::Numero: return numeroOuNulo(t);
        case Tipo::Dinheiro: return valorDinheiro(t);
        case Tipo::Data: return dataOuNulo(t);
    }
    return Valor();
}

// Whether the field holds another value than the stored closing (compared as values, so
// "10" and "10,00" are the same amount).
bool mudou(const Coluna& c, const ReducaoZ& r, const ReducaoZ& antes) {
    const std::string& a = r.*(c.campo);
    const std::string& b = antes.*(c.campo);
    switch (c.tipo) {
        case Tipo::Texto: return Trim(a) != Trim(b);
        case Tipo::Numero: return Fun_Somente_Numeros(a) != Fun_Somente_Numeros(b);
        case Tipo::Dinheiro: {
            auto x = dinheiro(a);
            auto y = Currency::analisar(Trim(b));
            if (!x || !y) return x.has_value() != y.has_value();
            return *x != *y;
        }
        case Tipo::Data: {
            auto x = dataTexto(a), y = dataTexto(b);
            return x != y;
        }
    }
    return false;
}

ReducaoZ daLinha(const RowSet& rs) {
    ReducaoZ r;
    r.idReducao = static_cast<long>(rs["IDREDUCAO"].inteiro());
    for (const Coluna& c : COLUNAS) {
        const Valor& v = rs[c.nome];
        switch (c.tipo) {
            case Tipo::Texto: r.*(c.campo) = v.texto(); break;
            case Tipo::Numero: r.*(c.campo) = v.nulo() ? std::string() : std::to_string(v.inteiro()); break;
            case Tipo::Dinheiro: r.*(c.campo) = textoDinheiro(v); break;
            case Tipo::Data: r.*(c.campo) = textoData(v); break;
        }
    }
    const Valor& dh = rs["DATAHORAREDUCAO"];
    if (!dh.nulo()) {
        const Data d = dh.data();
        r.dataReducao = d.ddmmyyyy_barras();
        r.horaReducao = d.formatar("hh:nn:ss");
    }
    const std::string aliq = rs["ALIQUOTAS"].texto();
    r.aliquotas = LerAliquotas(aliq, rs["TOTALIZADORESTRIBUTADOS"].texto());
    r.numAliquotas = std::to_string(ContarAliquotas(aliq));
    r.aliquotasCriadas = true;
    return r;
}

void bindDia(Comando& cmd, int primeiro, const ReducaoZ& r) {
    const Data d = dataTexto(r.dataMovimento).value_or(Data{}).soData();
    cmd.bind(primeiro, contador(r.numMaquina))
        .bind(primeiro + 1, contador(r.unidadeNegocio))
        .bind(primeiro + 2, d)
        .bind(primeiro + 3, Data::de(d.ano, d.mes, d.dia, 23, 59, 59));
}

}  // namespace zelta::reducao_z_interno
