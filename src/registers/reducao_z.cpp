#include "registers/reducao_z.h"

#include <exception>
#include "base/data.h"
#include "base/formato.h"
#include "base/interacao.h"
#include "base/texto.h"
#include "config/class_ini.h"
#include "errors/tratamento_erro.h"
#include "registers/reducao_z_interno.h"

namespace zelta {

using namespace reducao_z_interno;

namespace {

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


}  // namespace zelta
