#include "registers/cadastro_cfop_credito.h"

#include <set>

#include "base/texto.h"
#include "errors/tratamento_erro.h"
#include "registers/tabela_cfop.h"

namespace zelta {

CadastroCfopCredito::CadastroCfopCredito(Camada_BaseDados& sped, const TabelaCFOP* tabela)
    : Cadastro(sped, "TABELA_OPER_GER_CRED", "CODIGO", "COD_OPER_GER_CRED", {{"COD_OPER_GER_CRED"}, {"CFOP"}},
               "frm_Cad_Cfop_Credito"),
      tabelaCfop_(tabela ? tabela : &TabelaCFOP::instancia()) {}

const std::vector<std::pair<std::string, std::string>>& CadastroCfopCredito::Naturezas() {
    static const std::vector<std::pair<std::string, std::string>> n = {
        {"01", "Aquisição de bens para revenda"},
        {"02", "Aquisição de bens utilizados como insumo"},
        {"03", "Aquisição de serviços utilizados como insumo"},
        {"04", "Energia elétrica e térmica, inclusive sob a forma de vapor"},
        {"05", "Aluguéis de prédios"},
        {"06", "Aluguéis de máquinas e equipamentos"},
        {"07", "Armazenagem de mercadoria e frete na operação de venda"},
        {"08", "Contraprestações de arrendamento mercantil"},
        {"09", "Máquinas, equipamentos e outros bens incorporados ao ativo imobilizado (encargos de depreciação)"},
        {"10", "Máquinas, equipamentos e outros bens incorporados ao ativo imobilizado (valor de aquisição)"},
        {"11", "Amortização e depreciação de edificações e benfeitorias em imóveis"},
        {"12", "Devolução de vendas sujeitas à incidência não-cumulativa"},
        {"13", "Outras operações com direito a crédito"},
        {"14", "Atividade de transporte de cargas - subcontratação"},
        {"15", "Atividade imobiliária - custo incorrido de unidade imobiliária"},
        {"16", "Atividade imobiliária - custo orçado de unidade não concluída"},
        {"17", "Atividade de prestação de serviços de limpeza, conservação e manutenção"},
        {"18", "Estoque de abertura de bens"}};
    return n;
}

std::vector<std::string> CadastroCfopCredito::CfopsEntrada() const {
    std::vector<std::string> r;
    for (const auto& l : tabelaCfop_->linhas())
        if (l.tipo == "I" && !l.cfop.empty() && (l.cfop[0] == '1' || l.cfop[0] == '2' || l.cfop[0] == '3'))
            r.push_back(l.cfop);
    return r;
}

std::vector<std::string> CadastroCfopCredito::SepararCfops(const std::string& lista) {
    std::vector<std::string> r;
    for (const auto& p : Dividir(lista, ',')) {
        std::string d = Fun_Somente_Numeros(p);
        if (!d.empty()) r.push_back(d);
    }
    return r;
}

std::string CadastroCfopCredito::JuntarCfops(const std::vector<std::string>& cfops) {
    std::vector<std::string> d;
    std::set<std::string> vistos;
    for (const auto& c : cfops) {
        std::string n = Fun_Somente_Numeros(c);
        if (!n.empty() && vistos.insert(n).second) d.push_back(n);
    }
    return Juntar(d, ",");
}

std::string CadastroCfopCredito::paraGravar(const std::string& coluna, const std::string& texto) const {
    if (IguaisSemCaixa(coluna, "CFOP")) return JuntarCfops(SepararCfops(texto));
    return Trim(texto);
}

bool CadastroCfopCredito::Critica_esta_OK() {
    try {
        const std::string natureza = Trim(valor("COD_OPER_GER_CRED"));
        bool conhecida = false;
        for (const auto& n : Naturezas()) conhecida = conhecida || n.first == natureza;
        if (!conhecida) return falhar("A natureza do crédito deve ser informada!", "cbNatureza");
        auto cmd = db_.Preparar(
            "SELECT COD_OPER_GER_CRED, CFOP FROM TABELA_OPER_GER_CRED WHERE CODIGO <> ?", true);
        cmd->bind(1, chaveAtual());
        auto outras = cmd->consultar();
        for (long i = 0; outras && i < outras->RecordCount(); ++i)
            if (Trim(outras->linha(i)[0].texto()) == natureza)
                return falhar("Esta natureza de crédito já está cadastrada!", "cbNatureza");
        const auto cfops = SepararCfops(valor("CFOP"));
        if (cfops.empty()) return falhar("Marque ao menos um CFOP de entrada!", "lstCfops");
        const auto entradas = CfopsEntrada();
        const std::set<std::string> validas(entradas.begin(), entradas.end());
        for (const auto& c : cfops) {
            if (tabelaCfop_->existe() && !validas.count(c))
                return falhar("O CFOP " + FormatarCFOP(c) + " não é um CFOP de entrada!", "lstCfops");
            for (long i = 0; outras && i < outras->RecordCount(); ++i)
                for (const auto& o : SepararCfops(outras->linha(i)[1].texto()))
                    if (o == c)
                        return falhar("O CFOP " + FormatarCFOP(c) + " já está na natureza " +
                                          Trim(outras->linha(i)[0].texto()) + "!",
                                      "lstCfops");
        }
        return true;
    } catch (const ErroBanco& e) {
        Sub_MsgErr_GravaLog(e.numero, e.what(), "frm_Cad_Cfop_Credito.Critica_esta_OK");
        return false;
    }
}

}  // namespace zelta
