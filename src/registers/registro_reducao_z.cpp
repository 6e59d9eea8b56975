// The Redução Z register behind its screen: TABELA_REDUCAOZ browsed, loaded into the
// screen's texts, checked and written through the rules of reducao_z.cpp.
#include "registers/reducao_z.h"

#include "base/data.h"
#include "base/texto.h"
#include "registers/reducao_z_interno.h"

namespace zelta {

using namespace reducao_z_interno;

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
