#include "registers/cadastro_ecf.h"

#include <exception>
#include "base/interacao.h"
#include "base/texto.h"
#include "errors/tratamento_erro.h"
#include "registers/preenche_ecf.h"

namespace zelta {

namespace {

const char* const MODULO = "frm_Cad_Ecf.";

void relatar(const std::exception& e, const char* rotina) {
    int n = erro::GENERICO;
    if (auto* b = dynamic_cast<const ErroBanco*>(&e)) n = b->numero;
    Sub_MsgErr_GravaLog(n, e.what(), std::string(MODULO) + rotina);
}

// Counters and printer numbers are whole numbers; an empty field is stored as null.
Valor numero(const std::string& texto) {
    const std::string d = Fun_Somente_Numeros(texto);
    if (d.empty()) return Valor();
    return Valor(std::stoll(d.substr(0, 18)));
}

Valor textoOuNulo(const std::string& texto) {
    const std::string t = Trim(texto);
    return t.empty() ? Valor() : Valor(t);
}

Ecf daLinha(const RowSet& rs) {
    Ecf e;
    e.codigo = static_cast<long>(rs["CODIGO"].inteiro());
    e.numSerie = rs["NUMSERIE"].texto();
    e.marca = rs["MARCAIMPRESSORA"].texto();
    e.modelo = rs["MODELOIMPRESSORA"].texto();
    e.numEcf = rs["NUMECF"].texto();
    e.numLoja = rs["NUMLOJA"].texto();
    e.versao = rs["VERSAOIMPRESSORA"].texto();
    e.cooReinicio = rs["COOREINICIO"].texto();
    return e;
}

bool falhar(CampoEcf* destino, CampoEcf campo, const std::string& texto) {
    ui().mensagem(texto, Icone::Erro);
    if (destino) *destino = campo;
    return false;
}

}  // namespace

TravasEcf TravasDoRegistro(const Ecf& e) {
    TravasEcf t;
    t.marca = Trim(e.marca).empty();
    t.modelo = Trim(e.modelo).empty();
    t.numLoja = Trim(e.numLoja).empty();
    t.versao = Trim(e.versao).empty();
    t.numSerie = Maiusculas(Trim(e.marca)) == "BEMATECH" && TamanhoUtf8(e.numSerie) < 20;
    return t;
}

bool CarregarEcfs(Camada_BaseDados& db, std::vector<Ecf>& lista) {
    lista.clear();
    try {
        auto um = db.CONSULTA_Carregar("SELECT CODIGO FROM TABELA_SPED_ECF LIMIT 1", true);
        if (um && um->vazio()) Sub_Preenche_Tbl_ECF(db, true);
        auto rs = db.CONSULTA_Carregar("SELECT * FROM Tabela_Sped_Ecf ORDER BY NumSerie", true);
        for (; rs && !rs->EOF_(); rs->MoveNext()) lista.push_back(daLinha(*rs));
        return rs != nullptr;
    } catch (const std::exception& e) {
        relatar(e, "Form_Load");
        return false;
    }
}

std::vector<std::string> ValoresEcf(Camada_BaseDados& db, ListaEcf lista) {
    const char* coluna = "MarcaImpressora";
    switch (lista) {
        case ListaEcf::Marca: coluna = "MarcaImpressora"; break;
        case ListaEcf::Modelo: coluna = "ModeloImpressora"; break;
        case ListaEcf::NumLoja: coluna = "NumLoja"; break;
        case ListaEcf::Versao: coluna = "VersaoImpressora"; break;
    }
    std::vector<std::string> r;
    try {
        auto rs = db.CONSULTA_Carregar(std::string("SELECT ") + coluna + " FROM Tabela_Sped_Ecf WHERE " + coluna +
                                           " IS NOT NULL GROUP BY " + coluna + " ORDER BY " + coluna,
                                       true);
        for (; rs && !rs->EOF_(); rs->MoveNext()) r.push_back((*rs)[0].texto());
    } catch (const std::exception& e) {
        relatar(e, "Sub_Carrega_Combos");
    }
    return r;
}

CampoEcf ValidarEcf(Camada_BaseDados& db, const Ecf& e, bool incluindo) {
    CampoEcf campo = CampoEcf::Nenhum;
    const std::string numEcf = Trim(e.numEcf);
    if (numEcf.empty() || numEcf == "0") {
        falhar(&campo, CampoEcf::NumEcf, "Defina um valor válido para o número de ECF!");
        return campo;
    }
    if (Trim(e.numSerie).empty()) {
        falhar(&campo, CampoEcf::NumSerie, "O Nº de série deve ser definido!");
        return campo;
    }
    if (incluindo) {
        try {
            auto cmd = db.Preparar("SELECT Codigo FROM Tabela_Sped_Ecf WHERE NumSerie = ?", true);
            auto rs = cmd->bind(1, Trim(e.numSerie)).consultar();
            if (rs && !rs->vazio()) {
                falhar(&campo, CampoEcf::NumSerie, "Este número de série já está cadastrado!");
                return campo;
            }
        } catch (const std::exception& x) {
            relatar(x, "Critica_esta_OK");
            return CampoEcf::NumSerie;
        }
    }
    struct Obrigatorio { const std::string* valor; CampoEcf campo; const char* texto; };
    const Obrigatorio obrigatorios[] = {
        {&e.marca, CampoEcf::Marca, "A marca da ECF deve ser definida!"},
        {&e.modelo, CampoEcf::Modelo, "O modelo de ECF deve ser definido!"},
        {&e.numLoja, CampoEcf::NumLoja, "O nº da loja deve ser definido!"},
        {&e.versao, CampoEcf::Versao, "A versão da ECF deve ser definido!"},
    };
    for (const Obrigatorio& o : obrigatorios)
        if (Trim(*o.valor).empty()) {
            falhar(&campo, o.campo, o.texto);
            return campo;
        }
    if (Trim(e.cooReinicio) == "0" || (!Trim(e.cooReinicio).empty() && numero(e.cooReinicio).inteiro() == 0)) {
        falhar(&campo, CampoEcf::COOReinicio, "O contador de Reinicio tem que ser maior que zero!");
        return campo;
    }
    return campo;
}

bool GravarEcf(Camada_BaseDados& db, Ecf& e, bool incluindo, CampoEcf* campo) {
    CampoEcf c = ValidarEcf(db, e, incluindo);
    if (campo) *campo = c;
    if (c != CampoEcf::Nenhum) return false;
    try {
        const char* sql = incluindo
            ? "INSERT INTO Tabela_Sped_Ecf (NumECF, NumSerie, MarcaImpressora, ModeloImpressora, NumLoja, "
              "VersaoImpressora, COOReinicio) VALUES (?, ?, ?, ?, ?, ?, ?)"
            : "UPDATE Tabela_Sped_Ecf SET NumECF = ?, NumSerie = ?, MarcaImpressora = ?, ModeloImpressora = ?, "
              "NumLoja = ?, VersaoImpressora = ?, COOReinicio = ? WHERE Codigo = ?";
        auto cmd = db.Preparar(sql, true);
        cmd->bind(1, numero(e.numEcf))
            .bind(2, textoOuNulo(e.numSerie))
            .bind(3, textoOuNulo(e.marca))
            .bind(4, textoOuNulo(e.modelo))
            .bind(5, numero(e.numLoja))
            .bind(6, textoOuNulo(e.versao))
            .bind(7, numero(e.cooReinicio));
        if (!incluindo) cmd->bind(8, static_cast<long long>(e.codigo));
        cmd->executar();
        if (incluindo) {
            auto q = db.Preparar("SELECT Codigo FROM Tabela_Sped_Ecf WHERE NumSerie = ? ORDER BY Codigo DESC", true);
            auto rs = q->bind(1, Trim(e.numSerie)).consultar();
            if (rs && !rs->vazio()) e.codigo = static_cast<long>((*rs)[0].inteiro());
        }
        return true;
    } catch (const ErroBanco& x) {
        sub_Grava_Log("Err", std::string(x.what()) + " (" + MODULO + "Atualiza_Ecf)");
        if (x.numero == erro::CHAVE_DUPLICADA)
            ui().mensagem("Esta ECF já está cadastrada.", Icone::Erro);
        else
            ui().mensagem(std::string("Ocorreu o erro ") + x.what() + " e a operação será cancelada!", Icone::Erro);
    } catch (const std::exception& x) {
        sub_Grava_Log("Err", std::string(x.what()) + " (" + MODULO + "Atualiza_Ecf)");
        ui().mensagem(std::string("Ocorreu o erro ") + x.what() + " e a operação será cancelada!", Icone::Erro);
    }
    return false;
}

bool EcfPodeSerApagada(Camada_BaseDados& db, const std::string& numSerie) {
    auto reducoes = db.Preparar("SELECT idReducao FROM Tabela_ReducaoZ WHERE NumSerie = ? LIMIT 1", true);
    auto rz = reducoes->bind(1, numSerie).consultar();
    auto vezes = db.Preparar("SELECT COUNT(*) FROM Tabela_Sped_Ecf WHERE NumSerie = ?", true);
    auto rv = vezes->bind(1, numSerie).consultar();
    const bool temReducoes = rz && !rz->vazio();
    const bool duplicada = rv && !rv->vazio() && (*rv)[0].inteiro() > 1;
    return !temReducoes || duplicada;
}

bool DeletarEcf(Camada_BaseDados& db, const Ecf& e) {
    if (ui().pergunta("Deseja deletar o registro selecionado?", Botoes::SimNao, Resposta::Nao) != Resposta::Sim)
        return false;
    try {
        if (!EcfPodeSerApagada(db, e.numSerie)) {
            ui().mensagem("Este registro não pode ser apagado pois existem vinculações a ele.", Icone::Informacao);
            return false;
        }
        auto del = db.Preparar("DELETE FROM Tabela_Sped_Ecf WHERE Codigo = ?", true);
        del->bind(1, static_cast<long long>(e.codigo)).executar();
        return true;
    } catch (const std::exception& x) {
        relatar(x, "Deleta_Registro");
        return false;
    }
}

RegistroEcf::RegistroEcf(Camada_BaseDados& db)
    : Cadastro(db, "Tabela_Sped_Ecf", "Codigo", "NumSerie",
               {{"NumECF", TipoColuna::Numero},
                {"NumSerie", TipoColuna::Texto},
                {"MarcaImpressora", TipoColuna::Texto},
                {"ModeloImpressora", TipoColuna::Texto},
                {"NumLoja", TipoColuna::Numero},
                {"VersaoImpressora", TipoColuna::Texto},
                {"COOReinicio", TipoColuna::Numero}},
               "frm_Cad_Ecf") {}

bool RegistroEcf::AbrirRegistro() {
    try {
        auto um = db_.CONSULTA_Carregar("SELECT CODIGO FROM TABELA_SPED_ECF LIMIT 1", true);
        if (um && um->vazio()) Sub_Preenche_Tbl_ECF(db_, true);
    } catch (const std::exception& e) {
        relatar(e, "Form_Load");
    }
    return Abrir();
}

Ecf RegistroEcf::atual() const {
    Ecf e;
    e.codigo = static_cast<long>(chaveAtual());
    e.numEcf = valor("NumECF");
    e.numSerie = valor("NumSerie");
    e.marca = valor("MarcaImpressora");
    e.modelo = valor("ModeloImpressora");
    e.numLoja = valor("NumLoja");
    e.versao = valor("VersaoImpressora");
    e.cooReinicio = valor("COOReinicio");
    return e;
}

bool RegistroEcf::Critica_esta_OK() {
    static const std::pair<CampoEcf, const char*> colunas[] = {
        {CampoEcf::NumEcf, "NumECF"},           {CampoEcf::NumSerie, "NumSerie"},
        {CampoEcf::Marca, "MarcaImpressora"},   {CampoEcf::Modelo, "ModeloImpressora"},
        {CampoEcf::NumLoja, "NumLoja"},         {CampoEcf::Versao, "VersaoImpressora"},
        {CampoEcf::COOReinicio, "COOReinicio"},
    };
    // The checks show their own message; only the field to focus is kept here.
    const CampoEcf c = ValidarEcf(db_, atual(), emInclusao());
    if (c == CampoEcf::Nenhum) return true;
    for (const auto& [campo, coluna] : colunas)
        if (campo == c) {
            definirFoco(coluna);
            break;
        }
    return false;
}

}  // namespace zelta
