#include "registers/reducao_z.h"

#include <exception>
#include "base/data.h"
#include "base/formato.h"
#include "base/interacao.h"
#include "base/texto.h"
#include "config/class_ini.h"
#include "errors/tratamento_erro.h"

namespace zelta {

namespace {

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

// An amount typed in the Brazilian form; empty is null. A text that is no amount throws,
// so the save stops before anything is written.
struct ValorInvalido : std::runtime_error {
    ValorInvalido() : std::runtime_error("valor inválido") {}
};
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

// ---- the columns a screen field is bound to
enum class Tipo { Texto, Numero, Dinheiro, Data };
struct Coluna {
    const char* nome;
    std::string ReducaoZ::*campo;
    Tipo tipo;
    bool restrita;   // written for a stored closing by any user (when it changed)
};

const Coluna COLUNAS[] = {
    {"DATAMOVIMENTO", &ReducaoZ::dataMovimento, Tipo::Data, false},
    {"COOREDZ", &ReducaoZ::cooRedZ, Tipo::Numero, true},
    {"COOINICIAL", &ReducaoZ::cooInicial, Tipo::Numero, true},
    {"COOFINAL", &ReducaoZ::cooFinal, Tipo::Numero, true},
    {"NUMEROREDUCAO", &ReducaoZ::numReducao, Tipo::Numero, true},
    {"NAOTRIBUTADOS", &ReducaoZ::naoTributados, Tipo::Dinheiro, true},
    {"ISENTOS", &ReducaoZ::isentos, Tipo::Dinheiro, true},
    {"ISSQN", &ReducaoZ::issqn, Tipo::Dinheiro, true},
    {"SANGRIA", &ReducaoZ::sangria, Tipo::Dinheiro, true},
    {"SUBSTITUICAO", &ReducaoZ::substituicao, Tipo::Dinheiro, true},
    {"SUPRIMENTOS", &ReducaoZ::suprimentos, Tipo::Dinheiro, true},
    {"GRANDETOTAL", &ReducaoZ::grandeTotal, Tipo::Dinheiro, true},
    {"CANCELAMENTOICMS", &ReducaoZ::cancelamentoIcms, Tipo::Dinheiro, true},
    {"CANCELAMENTOISSQN", &ReducaoZ::cancelamentoIssqn, Tipo::Dinheiro, true},
    {"CANCELAMENTONAOFISCAL", &ReducaoZ::cancelamentoNaoFiscal, Tipo::Dinheiro, true},
    {"DESCONTOICMS", &ReducaoZ::descontoIcms, Tipo::Dinheiro, true},
    {"DESCONTOISSQN", &ReducaoZ::descontoIssqn, Tipo::Dinheiro, true},
    {"DESCONTONAOFISCAL", &ReducaoZ::descontoNaoFiscal, Tipo::Dinheiro, true},
    {"ACRESCIMOICMS", &ReducaoZ::acrescimoIcms, Tipo::Dinheiro, true},
    {"ACRESCIMOISSQN", &ReducaoZ::acrescimoIssqn, Tipo::Dinheiro, true},
    {"ACRESCIMONAOFISCAL", &ReducaoZ::acrescimoNaoFiscal, Tipo::Dinheiro, true},
    {"NUMSERIE", &ReducaoZ::numSerie, Tipo::Texto, false},
    {"MARCAIMPRESSORA", &ReducaoZ::marca, Tipo::Texto, false},
    {"MODELOIMPRESSORA", &ReducaoZ::modelo, Tipo::Texto, false},
    {"NUMLOJA", &ReducaoZ::numLoja, Tipo::Numero, false},
    {"NUMECF", &ReducaoZ::numEcf, Tipo::Numero, false},
    {"VERSAOIMPRESSORA", &ReducaoZ::versao, Tipo::Texto, false},
    {"NUM_MAQUINA", &ReducaoZ::numMaquina, Tipo::Numero, false},
    {"UNIDADE_NEGOCIO", &ReducaoZ::unidadeNegocio, Tipo::Numero, false},
    {"DATA_INCLUSAO", &ReducaoZ::dataInclusao, Tipo::Data, false},
};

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

std::vector<std::string> coluna(Camada_BaseDados& db, const std::string& sql, const char* rotina) {
    std::vector<std::string> r;
    try {
        auto rs = db.CONSULTA_Carregar(sql, true);
        for (; rs && !rs->EOF_(); rs->MoveNext())
            if (!(*rs)[0].nulo()) r.push_back((*rs)[0].texto());
    } catch (const std::exception& e) {
        relatar(e, rotina);
    }
    return r;
}

bool falhar(ResultadoReducao& res, CampoReducao campo, const std::string& texto) {
    ui().mensagem(texto, Icone::Informacao);
    res.ok = false;
    res.campo = campo;
    return false;
}

// The conditions of the day's coupons of a till and unit (parameters: till, unit, first and
// last moment of the day).
const char* const CUPONS_DO_DIA =
    " FROM TABELA_NOTA1 WHERE NUM_MAQUINA = ? AND UNIDADE_NEGOCIO = ? "
    "AND TIPO_IMPRESSAO = 2 AND TIPO IN (1,2) AND DIA BETWEEN ? AND ? ";

void bindDia(Comando& cmd, int primeiro, const ReducaoZ& r) {
    const Data d = dataTexto(r.dataMovimento).value_or(Data{}).soData();
    cmd.bind(primeiro, contador(r.numMaquina))
        .bind(primeiro + 1, contador(r.unidadeNegocio))
        .bind(primeiro + 2, d)
        .bind(primeiro + 3, Data::de(d.ano, d.mes, d.dia, 23, 59, 59));
}

// Which of the day's coupons get the chosen serial. Coupons without a serial always do;
// coupons of another printer only when the operator agrees.
AmarracaoCupons planejarAmarracao(Camada_BaseDados& db, const ReducaoZ& r) {
    AmarracaoCupons a;
    auto cmd = db.Preparar(std::string("SELECT NUMERO_ECF") + CUPONS_DO_DIA + "GROUP BY NUMERO_ECF", true);
    bindDia(*cmd, 1, r);
    auto rs = cmd->consultar();
    const std::string escolhida = Maiusculas(Trim(r.numSerie));
    std::vector<std::string> outras;
    for (; rs && !rs->EOF_(); rs->MoveNext()) {
        const std::string s = Trim((*rs)[0].texto());
        if (s.empty())
            a.semSerie = true;
        else if (Maiusculas(s) != escolhida)
            outras.push_back(s);
    }
    if (outras.empty()) {
        a.todos = true;
        return a;
    }
    std::string lista;
    for (const std::string& s : outras) lista += " - " + s + "\n";
    a.todos = ui().pergunta("As seguintes ECF's: \n" + lista + "Serão substituídas pela ECF nº " + Trim(r.numSerie) +
                                ". Deseja continuar? ",
                            Botoes::SimNao, Resposta::Nao) == Resposta::Sim;
    return a;
}

void amarrarCupons(Camada_BaseDados& db, const ReducaoZ& r, const AmarracaoCupons& a) {
    if (!a.todos && !a.semSerie) return;
    std::string sql = std::string("UPDATE TABELA_NOTA1 SET NUMERO_ECF = ? WHERE NUM_MAQUINA = ? AND UNIDADE_NEGOCIO = ? "
                                  "AND TIPO_IMPRESSAO = 2 AND TIPO IN (1,2) AND DIA BETWEEN ? AND ? ");
    if (!a.todos) sql += "AND (NUMERO_ECF IS NULL OR NUMERO_ECF = '')";
    auto cmd = db.Preparar(sql, true);
    cmd->bind(1, Trim(r.numSerie));
    bindDia(*cmd, 2, r);
    cmd->executar();
}

}  // namespace

// ---- taxed totalizers

std::pair<std::string, std::string> TextosAliquotas(const std::vector<Aliquota>& aliquotas) {
    std::pair<std::string, std::string> t;
    for (const Aliquota& a : aliquotas) {
        t.first += Trim(a.taxa) + ";";
        t.second += Trim(a.valor) + ";";
    }
    return t;
}

int ContarAliquotas(const std::string& aliquotas) {
    int n = 0;
    for (char c : aliquotas) n += c == ';';
    return Trim(aliquotas) == ";" ? 0 : n;
}

std::vector<Aliquota> LerAliquotas(const std::string& aliquotas, const std::string& totalizadores) {
    std::vector<Aliquota> r;
    if (Trim(aliquotas).empty() || Trim(aliquotas) == ";") return {{"0", "0"}};
    const std::vector<std::string> taxas = Dividir(aliquotas, ';');
    const std::vector<std::string> valores = Dividir(totalizadores, ';');
    const int n = ContarAliquotas(aliquotas);
    for (int i = 0; i < n && i < static_cast<int>(taxas.size()); ++i)
        r.push_back({Trim(taxas[static_cast<size_t>(i)]),
                     i < static_cast<int>(valores.size()) ? Trim(valores[static_cast<size_t>(i)]) : std::string()});
    return r;
}

std::string RotuloAliquota(const std::string& taxa) {
    const std::string t = Trim(taxa);
    if (t.empty() || t == "0") return "0 %";
    auto c = Currency::analisar(t);
    if (!c) return t + " %";
    return PreencherEsquerda(Fmt_Decimal(*c, 2), 5, '0') + " %";
}

std::optional<int> QuantidadeAliquotas(const std::string& texto) {
    const std::string d = Fun_Somente_Numeros(texto);
    if (d.empty()) return 0;
    if (d.size() > 2 || std::stoi(d) > MAXIMO_ALIQUOTAS) {
        ui().mensagem("Pode ser Digitado no Máximo Oito Alíquotas!", Icone::Erro);
        return std::nullopt;
    }
    return std::stoi(d);
}

// ---- support user

std::string NomeUsuarioSuporte() { return Trim(ClassINI::GetString("Instalacao", "UsuarioSuporte", "SUPORTE")); }

bool EhUsuarioSuporte(const std::string& login, const std::string& nomeSuporte) {
    const std::string s = Maiusculas(Trim(nomeSuporte));
    return !s.empty() && Maiusculas(Trim(login)) == s;
}

bool AcessaDesabilitarEcf(const std::string& login, const std::string& nomeSuporte) {
    const std::string s = Maiusculas(Trim(nomeSuporte));
    return !s.empty() && Contem(Maiusculas(login), s);
}

// ---- reading

bool CarregarReducoes(Camada_BaseDados& db, std::vector<ReducaoZ>& lista) {
    lista.clear();
    try {
        auto rs = db.CONSULTA_Carregar(
            "SELECT * FROM TABELA_REDUCAOZ ORDER BY DATAMOVIMENTO, MARCAIMPRESSORA, IDREDUCAO", true);
        for (; rs && !rs->EOF_(); rs->MoveNext()) lista.push_back(daLinha(*rs));
        return rs != nullptr;
    } catch (const std::exception& e) {
        relatar(e, "CARREGA_Dados");
        return false;
    }
}

std::vector<std::string> SeriesReducao(Camada_BaseDados& db, bool incluindo) {
    return coluna(db,
                  incluindo ? "SELECT NUMSERIE FROM TABELA_SPED_ECF GROUP BY NUMSERIE ORDER BY NUMSERIE"
                            : "SELECT NUMSERIE FROM TABELA_REDUCAOZ GROUP BY NUMSERIE ORDER BY NUMSERIE",
                  "Form_Load");
}

std::vector<std::string> MaquinasReducao(Camada_BaseDados& db) {
    return coluna(db, "SELECT NUM_MAQUINA FROM TABELA_REDUCAOZ GROUP BY NUM_MAQUINA ORDER BY NUM_MAQUINA",
                  "Form_Load");
}

std::vector<std::string> UnidadesReducao(Camada_BaseDados& db) {
    return coluna(db,
                  "SELECT UNIDADE_NEGOCIO FROM TABELA_REDUCAOZ GROUP BY UNIDADE_NEGOCIO ORDER BY UNIDADE_NEGOCIO",
                  "Form_Load");
}

bool CopiarDadosEcf(Camada_BaseDados& db, const std::string& serie, ReducaoZ& r) {
    try {
        auto cmd = db.Preparar("SELECT * FROM TABELA_SPED_ECF WHERE NUMSERIE = ? ORDER BY CODIGO", true);
        auto rs = cmd->bind(1, serie).consultar();
        if (!rs || rs->vazio()) return false;
        auto copiar = [&](const char* col, std::string& campo) {
            if (!(*rs)[col].nulo()) campo = EsquerdaUtf8((*rs)[col].texto(), 20);
        };
        copiar("MARCAIMPRESSORA", r.marca);
        copiar("MODELOIMPRESSORA", r.modelo);
        copiar("NUMLOJA", r.numLoja);
        copiar("NUMECF", r.numEcf);
        copiar("VERSAOIMPRESSORA", r.versao);
        return true;
    } catch (const std::exception& e) {
        relatar(e, "cbNumSerie_Click");
        return false;
    }
}

std::vector<ItemListaReducao> ListarReducoes(Camada_BaseDados& db) {
    std::vector<ItemListaReducao> r;
    try {
        auto rs = db.CONSULTA_Carregar("SELECT DataMovimento, MarcaImpressora, NumSerie, idReducao "
                                       "FROM Tabela_ReducaoZ ORDER BY DataMovimento, MarcaImpressora, idReducao",
                                       true);
        for (; rs && !rs->EOF_(); rs->MoveNext())
            r.push_back({textoData((*rs)[0]), (*rs)[1].texto(), (*rs)[2].texto(),
                         static_cast<long>((*rs)[3].inteiro())});
    } catch (const std::exception& e) {
        relatar(e, "FUNCAO_LISTAR");
    }
    return r;
}

// ---- checks

Currency VendaBrutaReducao(const ReducaoZ& r) {
    Currency v;
    for (const Aliquota& a : r.aliquotas) v += dinheiroOuZero(a.valor);
    for (const std::string* s : {&r.naoTributados, &r.isentos, &r.issqn, &r.substituicao, &r.cancelamentoIcms,
                                 &r.descontoIcms})
        v += dinheiroOuZero(*s);
    return v;
}

bool ConferirGrandeTotal(Camada_BaseDados& db, const ReducaoZ& r) {
    try {
        auto d = dataTexto(r.dataMovimento);
        if (!d) return true;
        auto cmd = db.Preparar("SELECT GRANDETOTAL, DATAMOVIMENTO, NUMEROREDUCAO FROM TABELA_REDUCAOZ "
                               "WHERE DATAMOVIMENTO < ? AND NUMSERIE = ? ORDER BY DATAMOVIMENTO DESC LIMIT 1",
                               true);
        auto rs = cmd->bind(1, d->soData()).bind(2, Trim(r.numSerie)).consultar();
        if (!rs || rs->vazio()) return true;
        const Currency anterior = (*rs)["GRANDETOTAL"].dinheiro();
        const std::string dataAnterior = textoData((*rs)["DATAMOVIMENTO"]);
        const Currency vendas = VendaBrutaReducao(r);
        const Currency informado = dinheiroOuZero(r.grandeTotal);
        const Currency calculado = anterior + vendas;
        if (Fmt_Decimal(calculado, 2) == Fmt_Decimal(informado, 2)) return true;
        const std::string texto =
            "A soma dos valores informados na redução atual mais o valor do Grande Total da Redução Z anterior (" +
            dataAnterior + ") " + "não confere com o valor informado no Grande Total desta redução.\n" +
            "GT do dia " + dataAnterior + ": " + moeda(anterior) + "\n" + "Venda Bruta desta redução: " +
            moeda(vendas) + "\n" + "GT desta redução: " + moeda(informado) + "\n" +
            "Diferença dos valores: " + moeda(informado - calculado) + "\n\n" +
            "Deseja gravar o registro mesmo assim?";
        return ui().pergunta(texto, Botoes::SimNao, Resposta::Nao) == Resposta::Sim;
    } catch (const std::exception& e) {
        relatar(e, "Fun_Verifica_Valores");
        return false;
    }
}

ResultadoReducao ValidarReducaoZ(Camada_BaseDados& db, ReducaoZ& r, bool nova) {
    ResultadoReducao res;
    try {
        if (nova && !dataTexto(r.dataMovimento)) {
            falhar(res, CampoReducao::DataMovimento, "A Data do Movimento deve ser definida!");
            return res;
        }
        const long long cooRedZ = contador(r.cooRedZ), cooIni = contador(r.cooInicial), cooFim = contador(r.cooFinal);
        if (cooRedZ <= 1) {
            falhar(res, CampoReducao::CooRedZ, "O COO da Redução Z deve ser definido!");
            return res;
        }
        if (cooIni == 0) {
            falhar(res, CampoReducao::CooInicial, "O COO Início Dia deve ser definido!");
            return res;
        }
        if (cooFim == 0) {
            falhar(res, CampoReducao::CooFinal, "O COO Final Dia deve ser definido!");
            return res;
        }
        if (nova) {
            // A masked field reads "__/__/____" or "//" when nothing was typed.
            if (Fun_Somente_Numeros(r.dataReducao).empty()) {
                falhar(res, CampoReducao::DataReducao, "A Data da Redução Z deve ser definida!");
                return res;
            }
            const std::string hora = Trim(r.horaReducao);
            if (Fun_Somente_Numeros(hora).empty()) {
                falhar(res, CampoReducao::HoraReducao, "A Hora da Redução Z deve ser definida!");
                return res;
            }
            if (!Data::analisar(Trim(r.dataReducao) + " " + hora)) {
                falhar(res, CampoReducao::DataReducao, "A Data e Hora da Redução Z deve ser válida!");
                return res;
            }
        }
        if (contador(r.numReducao) == 0) {
            falhar(res, CampoReducao::NumReducao, "Deve ser definido o Número da Redução!");
            return res;
        }
        if (Trim(r.grandeTotal).empty()) {
            falhar(res, CampoReducao::GrandeTotal, "O Grande Total deve ser definido!");
            return res;
        }
        if (nova) {
            if (Trim(r.numSerie).empty()) {
                falhar(res, CampoReducao::NumSerie, "Um Nº de Série deve ser definido!");
                return res;
            }
            if (Trim(r.numMaquina).empty()) {
                falhar(res, CampoReducao::NumMaquina, "Um Nº de Máquina deve ser definido!");
                return res;
            }
            if (Trim(r.unidadeNegocio).empty()) {
                falhar(res, CampoReducao::UnidadeNegocio, "Uma Unidade de Negócio deve ser definida!");
                return res;
            }
            if (Trim(r.numAliquotas).empty()) {
                falhar(res, CampoReducao::NumAliquotas, "A Quantidade de Aliquotas tem que ser definida!");
                return res;
            }
            const int n = static_cast<int>(contador(r.numAliquotas));
            bool faltam = false;
            if (n > 0 && (!r.aliquotasCriadas || static_cast<int>(r.aliquotas.size()) != n)) {
                r.aliquotas.assign(static_cast<size_t>(std::min(n, MAXIMO_ALIQUOTAS)), Aliquota{});
                r.aliquotasCriadas = true;
                faltam = true;
            }
            for (const Aliquota& a : r.aliquotas)
                if (n > 0 && Trim(a.taxa).empty()) faltam = true;
            if (faltam) {
                falhar(res, CampoReducao::Aliquota, "Todas as alíquotas devem ser informadas!");
                return res;
            }
        }
        if (cooRedZ < cooIni || cooRedZ < cooFim) {
            falhar(res, CampoReducao::CooRedZ, "O COO da Redução Z deve ser maior que o COO Inicial e o Final!");
            return res;
        }
        if (cooFim < cooIni) {
            falhar(res, CampoReducao::CooInicial, "O COO Início Dia deve ser menor que o COO Final!");
            return res;
        }
        if (nova) {
            std::string sql = "SELECT IDREDUCAO FROM TABELA_REDUCAOZ WHERE NUMSERIE = ? AND DATAMOVIMENTO = ? AND ";
            const bool semEcf = Fun_Somente_Numeros(r.numEcf).empty();
            sql += semEcf ? "NUMECF IS NULL" : "NUMECF = ?";
            auto cmd = db.Preparar(sql, true);
            cmd->bind(1, Trim(r.numSerie)).bind(2, dataTexto(r.dataMovimento)->soData());
            if (!semEcf) cmd->bind(3, contador(r.numEcf));
            auto rs = cmd->consultar();
            if (rs && !rs->vazio()) {
                falhar(res, CampoReducao::DataMovimento,
                       "Já existem lançamentos com o mesmo Nº de ECF, Nº de Série e Data Movimento!");
                return res;
            }
            auto vendas = db.Preparar(std::string("SELECT LINK") + CUPONS_DO_DIA + "LIMIT 1", true);
            bindDia(*vendas, 1, r);
            auto rv = vendas->consultar();
            if (!rv || rv->vazio()) {
                falhar(res, CampoReducao::NumMaquina, "Não existem vendas para a máquina e data escolhida!");
                return res;
            }
            res.amarracao = planejarAmarracao(db, r);
        }
        if (contador(r.numReducao) > 1 && !ConferirGrandeTotal(db, r)) {
            res.campo = CampoReducao::GrandeTotal;
            return res;
        }
        res.ok = true;
        return res;
    } catch (const std::exception& e) {
        relatar(e, "Critica_esta_OK");
        res.ok = false;
        return res;
    }
}

// ---- save and delete

namespace {

// Writes the closing (and, for a new one, ties its coupons first) in one transaction and
// answers its key. Throws ValorInvalido before any write when an amount is no amount, and
// ErroBanco when the database refuses; nothing stays half-written.
long long escrever(Camada_BaseDados& db, const ReducaoZ& r, bool nova, const ReducaoZ* armazenada, bool suporte,
                   const AmarracaoCupons& amarracao) {
    std::vector<std::string> nomes;
    std::vector<Valor> valores;
    const bool tudo = nova || suporte;
    for (const Coluna& c : COLUNAS) {
        if (!tudo) {
            if (!c.restrita) {
                // The till and the unit may be filled in while they are still empty.
                const bool vaziaAntes =
                    armazenada && ((c.campo == &ReducaoZ::numMaquina && Trim(armazenada->numMaquina).empty()) ||
                                   (c.campo == &ReducaoZ::unidadeNegocio && Trim(armazenada->unidadeNegocio).empty()));
                if (!vaziaAntes) continue;
            }
            if (armazenada && !mudou(c, r, *armazenada)) continue;
        } else if (!nova && c.campo == &ReducaoZ::dataInclusao && Trim(r.dataInclusao).empty()) {
            continue;
        }
        nomes.push_back(c.nome);
        valores.push_back(valorColuna(c, r));
    }
    if (tudo) {
        auto dh = Data::analisar(Trim(r.dataReducao) + " " + Trim(r.horaReducao));
        nomes.push_back("DATAHORAREDUCAO");
        valores.emplace_back();
        if (dh) valores.back() = Valor(dh->iso());
        std::vector<Aliquota> caixas;
        if (contador(r.numAliquotas) > 0) caixas = r.aliquotas;
        for (const Aliquota& a : caixas) dinheiro(a.valor);
        const auto textos = TextosAliquotas(caixas);
        nomes.push_back("ALIQUOTAS");
        valores.push_back(textoOuNulo(textos.first));
        // Never null, for the same reason as the amounts.
        nomes.push_back("TOTALIZADORESTRIBUTADOS");
        valores.emplace_back(textos.second);
    }

    if (!db.IniciarTransacao()) throw ErroBanco(db.ErroNumero ? db.ErroNumero : erro::GENERICO, db.ErroDescricao);
    try {
        long long chave = r.idReducao;
        if (nova) {
            amarrarCupons(db, r, amarracao);
            std::string sql = "INSERT INTO TABELA_REDUCAOZ (" + Juntar(nomes, ", ") + ") VALUES (";
            for (size_t i = 0; i < nomes.size(); ++i) sql += i ? ", ?" : "?";
            sql += ")";
            auto cmd = db.Preparar(sql, true);
            for (size_t i = 0; i < valores.size(); ++i) cmd->bind(static_cast<int>(i + 1), valores[i]);
            cmd->executar();
            auto rs = db.CONSULTA_Carregar("SELECT MAX(IDREDUCAO) FROM TABELA_REDUCAOZ", true);
            chave = rs && !rs->vazio() ? (*rs)[0].inteiro() : 0;
        } else if (!nomes.empty()) {
            std::string sql = "UPDATE TABELA_REDUCAOZ SET ";
            for (size_t i = 0; i < nomes.size(); ++i) sql += (i ? ", " : "") + nomes[i] + " = ?";
            sql += " WHERE IDREDUCAO = ?";
            auto cmd = db.Preparar(sql, true);
            for (size_t i = 0; i < valores.size(); ++i) cmd->bind(static_cast<int>(i + 1), valores[i]);
            cmd->bind(static_cast<int>(valores.size() + 1), static_cast<long long>(r.idReducao));
            cmd->executar();
        }
        if (!db.ConfirmarTransacao())
            throw ErroBanco(db.ErroNumero ? db.ErroNumero : erro::GENERICO, db.ErroDescricao);
        return chave;
    } catch (...) {
        db.DesfazerTransacao();
        throw;
    }
}

}  // namespace

bool GravarReducaoZ(Camada_BaseDados& db, ReducaoZ& r, bool nova, const ReducaoZ* armazenada, bool suporte,
                    CampoReducao* campo) {
    if (campo) *campo = CampoReducao::Nenhum;
    if (nova && Trim(r.dataInclusao).empty()) r.dataInclusao = Data::hoje().ddmmyyyy_barras();
    ResultadoReducao res = ValidarReducaoZ(db, r, nova);
    if (!res.ok) {
        if (campo) *campo = res.campo;
        return false;
    }
    try {
        r.idReducao = static_cast<long>(escrever(db, r, nova, armazenada, suporte, res.amarracao));
        return true;
    } catch (const ValorInvalido&) {
        ui().mensagem("Os campos devem ser preenchidos corretamente.", Icone::Informacao);
        if (campo) *campo = CampoReducao::NumSerie;
    } catch (const std::exception& e) {
        sub_Grava_Log("Err", std::string("Ocorreu o erro ") + e.what() + " (" + MODULO + "Atualiza_ReducaoZ)");
        ui().mensagem(std::string("Ocorreu o erro ") + e.what() + " e a operação será cancelada!", Icone::Erro);
    }
    return false;
}

bool DeletarReducaoZ(Camada_BaseDados& db, const ReducaoZ& r) {
    if (ui().pergunta("Deseja deletar o registro selecionado?", Botoes::SimNao, Resposta::Nao) != Resposta::Sim)
        return false;
    try {
        auto cmd = db.Preparar("DELETE FROM TABELA_REDUCAOZ WHERE IDREDUCAO = ?", true);
        cmd->bind(1, static_cast<long long>(r.idReducao)).executar();
        return true;
    } catch (const std::exception& e) {
        sub_Grava_Log("Err", std::string(e.what()) + " (" + MODULO + "Deleta_Registro)");
        ui().mensagem("Este registro não pode ser apagado pois existem vinculações a ele.", Icone::Informacao);
        return false;
    }
}

// ---- the register behind the screen

namespace {

std::vector<ColunaCadastro> colunasCadastro() {
    std::vector<ColunaCadastro> r;
    for (const Coluna& c : COLUNAS)
        r.push_back({c.nome, c.tipo == Tipo::Numero ? TipoColuna::Numero
                             : c.tipo == Tipo::Data ? TipoColuna::Data
                                                    : TipoColuna::Texto});
    for (const char* extra : {"DATAREDUCAO", "HORAREDUCAO", "NUMALIQUOTAS"}) r.push_back({extra, TipoColuna::Texto});
    return r;
}

}  // namespace

RegistroReducaoZ::RegistroReducaoZ(Camada_BaseDados& db, bool suporte)
    : Cadastro(db, "TABELA_REDUCAOZ", "IDREDUCAO", "DATAMOVIMENTO, MARCAIMPRESSORA", colunasCadastro(),
               "frm_Cad_Reducao_Z"),
      suporte_(suporte) {}

std::string RegistroReducaoZ::colunaDoCampo(CampoReducao c) {
    switch (c) {
        case CampoReducao::DataMovimento: return "DATAMOVIMENTO";
        case CampoReducao::CooRedZ: return "COOREDZ";
        case CampoReducao::CooInicial: return "COOINICIAL";
        case CampoReducao::CooFinal: return "COOFINAL";
        case CampoReducao::DataReducao: return "DATAREDUCAO";
        case CampoReducao::HoraReducao: return "HORAREDUCAO";
        case CampoReducao::NumReducao: return "NUMEROREDUCAO";
        case CampoReducao::GrandeTotal: return "GRANDETOTAL";
        case CampoReducao::NumSerie: return "NUMSERIE";
        case CampoReducao::NumMaquina: return "NUM_MAQUINA";
        case CampoReducao::UnidadeNegocio: return "UNIDADE_NEGOCIO";
        case CampoReducao::NumAliquotas: return "NUMALIQUOTAS";
        case CampoReducao::Aliquota: return "txtAliquotaPorcentagem0";
        case CampoReducao::Nenhum: break;
    }
    return {};
}

ReducaoZ RegistroReducaoZ::atual() const {
    ReducaoZ r;
    r.idReducao = static_cast<long>(chaveAtual());
    for (const Coluna& c : COLUNAS) r.*(c.campo) = valor(c.nome);
    r.dataReducao = valor("DATAREDUCAO");
    r.horaReducao = valor("HORAREDUCAO");
    r.numAliquotas = valor("NUMALIQUOTAS");
    r.aliquotas = aliquotas;
    r.aliquotasCriadas = aliquotasCriadas;
    return r;
}

void RegistroReducaoZ::aoCarregar() {
    // The stored row read again in the screen's own forms (amounts "1.234,56", date and
    // time of the closing apart, the rate boxes from the two texts).
    armazenada_ = ReducaoZ{};
    try {
        auto cmd = db_.Preparar("SELECT * FROM TABELA_REDUCAOZ WHERE IDREDUCAO = ?", true);
        auto rs = cmd->bind(1, chaveAtual()).consultar();
        if (rs && !rs->vazio()) armazenada_ = daLinha(*rs);
    } catch (const std::exception& e) {
        relatar(e, "CARREGA_Dados");
    }
    for (const Coluna& c : COLUNAS) definirSemMarcar(c.nome, armazenada_.*(c.campo));
    definirSemMarcar("DATAREDUCAO", armazenada_.dataReducao);
    definirSemMarcar("HORAREDUCAO", armazenada_.horaReducao);
    definirSemMarcar("NUMALIQUOTAS", armazenada_.numAliquotas);
    aliquotas = armazenada_.aliquotas;
    aliquotasCriadas = true;
}

void RegistroReducaoZ::aoLimpar() {
    // A new closing starts without rate boxes (the count lays them out).
    armazenada_ = ReducaoZ{};
    aliquotas.clear();
    aliquotasCriadas = false;
}

bool RegistroReducaoZ::Critica_esta_OK() {
    const bool nova = emInclusao();
    if (nova && Trim(valor("DATA_INCLUSAO")).empty())
        definirSemMarcar("DATA_INCLUSAO", Data::hoje().ddmmyyyy_barras());
    ReducaoZ r = atual();
    ResultadoReducao res = ValidarReducaoZ(db_, r, nova);
    if (r.aliquotasCriadas != aliquotasCriadas || r.aliquotas.size() != aliquotas.size()) {
        aliquotas = r.aliquotas;
        aliquotasCriadas = r.aliquotasCriadas;
    }
    if (!res.ok) {
        definirFoco(colunaDoCampo(res.campo));
        return false;
    }
    // Every amount must read as one before anything is written.
    try {
        for (const Coluna& c : COLUNAS)
            if (c.tipo == Tipo::Dinheiro) dinheiro(r.*(c.campo));
        for (const Aliquota& a : r.aliquotas) dinheiro(a.valor);
    } catch (const ValorInvalido&) {
        return falhar("Os campos devem ser preenchidos corretamente.", "NUMSERIE", Icone::Informacao);
    }
    amarracao_ = res.amarracao;
    return true;
}

bool RegistroReducaoZ::gravarLinha(long long& chaveGravada) {
    try {
        chaveGravada = escrever(db_, atual(), emInclusao(), emInclusao() ? nullptr : &armazenada_, suporte_,
                                amarracao_);
    } catch (const ValorInvalido& e) {
        throw ErroBanco(3421, e.what());
    }
    return true;
}

}  // namespace zelta
