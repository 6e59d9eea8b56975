// The validator's block-0 references: participants (0150), units (0190) and items (0200) sit
// under the establishment (0140) whose records use them; accounts (0500) are the company's.
// Every code used must have its register there and every register written must be used.
#include "efd/validacao_efd_interno.h"

namespace zelta::validacao {

namespace {

void cadastrar(std::unordered_map<std::string, Cadastro>& mapa, std::string_view codigo, size_t linha,
               const std::function<void(size_t primeira)>& repetido) {
    if (codigo.empty()) return;
    auto [it, novo] = mapa.emplace(std::string(codigo), Cadastro{linha, false});
    if (!novo) repetido(it->second.linha);
}

}  // namespace

void Validador::referencias(const Linha& l) {
    const Descritor& d = *l.d;
    const std::string_view reg = l.reg;

    if (reg == "0140") {
        Estabelecimento e;
        e.cnpj = std::string(l.campo("CNPJ"));
        e.linha = l.numero;
        auto [it, novo] = porCnpj_.emplace(e.cnpj, estabelecimentos_.size());
        if (!novo) {
            erro(l.numero, reg, "CNPJ " + Texto_Mensagem(e.cnpj) + " já identificado no 0140 da linha " +
                                    std::to_string(estabelecimentos_[it->second].linha));
            estab0_ = static_cast<int>(it->second);
            return;
        }
        estab0_ = static_cast<int>(estabelecimentos_.size());
        estabelecimentos_.push_back(std::move(e));
        return;
    }
    if (reg == "0150" || reg == "0190" || reg == "0200") {
        if (estab0_ < 0) return;   // out of place: the hierarchy check said so
        Estabelecimento& e = estabelecimentos_[static_cast<size_t>(estab0_)];
        auto repetido = [&](const char* oQue, std::string_view codigo) {
            return [&, oQue, codigo](size_t primeira) {
                erro(l.numero, reg, std::string(oQue) + " " + Texto_Mensagem(codigo) + " repetido no estabelecimento " +
                                        e.cnpj + " (primeiro na linha " + std::to_string(primeira) + ")");
            };
        };
        if (reg == "0150") {
            const std::string_view cod = l.campo("COD_PART");
            cadastrar(e.participantes, cod, l.numero, repetido("COD_PART", cod));
            if (!e.cnpj.empty() && l.campo("CNPJ") == e.cnpj)
                aviso(l.numero, reg, "COD_PART " + Texto_Mensagem(cod) + " é o próprio estabelecimento do 0140 (CNPJ " +
                                         e.cnpj + ")");
        } else if (reg == "0190") {
            const std::string_view u = l.campo("UNID");
            cadastrar(e.unidades, u, l.numero, repetido("UNID", u));
        } else {
            const std::string_view cod = l.campo("COD_ITEM");
            cadastrar(e.itens, cod, l.numero, repetido("COD_ITEM", cod));
            usar(l, d.unid, "UNID_INV", &Estabelecimento::unidades, "0190");
        }
        return;
    }
    if (reg == "0500") {
        const std::string_view cod = l.campo("COD_CTA");
        if (!cod.empty() && !contas_.emplace(std::string(cod), Cadastro{l.numero, false}).second)
            aviso(l.numero, reg, "COD_CTA " + Texto_Mensagem(cod) + " repetido");
        return;
    }
    if (reg == "A010" || reg == "C010" || reg == "D010" || reg == "F010") {
        const std::string cnpj(l.campo("CNPJ"));
        auto it = porCnpj_.find(cnpj);
        if (it == porCnpj_.end()) {
            erro(l.numero, reg, "CNPJ " + Texto_Mensagem(cnpj) + " sem registro 0140");
            estabDoc_ = -1;
        } else {
            estabDoc_ = static_cast<int>(it->second);
        }
        return;
    }

    if (reg == "C100") chaveDocumento(l, "CHV_NFE");
    else if (reg == "D100") chaveDocumento(l, "CHV_CTE");
    if (reg == "D100") {
        Valor doc = 0, serv = 0;
        if (Ler_Numero(l.campo("VL_DOC"), 2, doc) && Ler_Numero(l.campo("VL_SERV"), 2, serv) && doc > 0 && serv == 0)
            aviso(l.numero, reg, "VL_SERV " + Formatar_Decimal(serv) + " num CT-e de VL_DOC " + Formatar_Decimal(doc));
    }

    const char bloco = reg[0];
    if (bloco == 'A' || bloco == 'C' || bloco == 'D' || bloco == 'F') {
        usar(l, d.codPart, "COD_PART", &Estabelecimento::participantes, "0150");
        usar(l, d.codItem, "COD_ITEM", &Estabelecimento::itens, "0200");
        usar(l, d.unid, "UNID", &Estabelecimento::unidades, "0190");
    }
    if (d.codCta >= 0 && bloco != '0') {
        const std::string_view cta = l.at(d.codCta);
        if (!cta.empty()) {
            auto it = contas_.find(std::string(cta));
            if (it == contas_.end())
                erro(l.numero, reg, "COD_CTA " + Texto_Mensagem(cta) + " sem registro 0500");
            else
                it->second.usado = true;
        }
    }
}

void Validador::usar(const Linha& l, int pos, const char* oQue,
                     std::unordered_map<std::string, Cadastro> Estabelecimento::*mapa, const char* registroCadastro) {
    if (pos < 0) return;
    const std::string_view codigo = l.at(pos);
    if (codigo.empty()) return;
    const int idx = l.reg[0] == '0' ? estab0_ : estabDoc_;
    if (idx < 0) return;   // no establishment: reported at its X010 / the hierarchy
    Estabelecimento& e = estabelecimentos_[static_cast<size_t>(idx)];
    auto& m = e.*mapa;
    auto it = m.find(std::string(codigo));
    if (it == m.end())
        erro(l.numero, l.reg, std::string(oQue) + " " + Texto_Mensagem(codigo) + " sem registro " + registroCadastro +
                                  " no estabelecimento " + e.cnpj + " (0140 da linha " + std::to_string(e.linha) + ")");
    else
        it->second.usado = true;
}

void Validador::fecharX010() {
    if (x010SemDocumento_)
        aviso(x010SemDocumento_, x010Reg_, "estabelecimento sem documentos no bloco " + x010Reg_.substr(0, 1) +
                                               ": não deve ser identificado nele");
    x010SemDocumento_ = 0;
}

// The access key of an electronic document repeats its model, series and number, and ends in a
// check digit (modulo 11 over the first 43 digits, weights 2 to 9 from the right).
void Validador::chaveDocumento(const Linha& l, const char* campoChave) {
    const std::string_view chave = l.campo(campoChave);
    if (chave.size() != 44) return;
    for (char c : chave)
        if (c < '0' || c > '9') return;   // the field check reported it
    int soma = 0, peso = 2;
    for (size_t i = 43; i-- > 0;) {
        soma += (chave[i] - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    const int dv = resto < 2 ? 0 : 11 - resto;
    if (dv != chave[43] - '0') {
        erro(l.numero, l.reg, std::string(campoChave) + " " + std::string(chave) + ": dígito verificador " +
                                  std::string(1, chave[43]) + ", o certo é " + std::to_string(dv));
        return;
    }
    const std::string_view modelo = chave.substr(20, 2);
    if (!l.campo("COD_MOD").empty() && l.campo("COD_MOD") != modelo)
        aviso(l.numero, l.reg, "COD_MOD " + Texto_Mensagem(l.campo("COD_MOD")) + " diferente do modelo " +
                                   std::string(modelo) + " da chave");
    auto semZeros = [](std::string_view s) {
        while (s.size() > 1 && s.front() == '0') s.remove_prefix(1);
        return std::string(s);
    };
    const std::string serieChave = semZeros(chave.substr(22, 3)), numeroChave = semZeros(chave.substr(25, 9));
    const std::string_view ser = l.campo("SER");
    if (ser.empty())
        aviso(l.numero, l.reg, "SER vazio; a chave traz a série " + serieChave);
    else if (semZeros(ser) != serieChave)
        aviso(l.numero, l.reg, "SER " + Texto_Mensagem(ser) + " diferente da série " + serieChave + " da chave");
    const std::string_view numero = l.campo("NUM_DOC");
    if (!numero.empty() && semZeros(numero) != numeroChave)
        aviso(l.numero, l.reg, "NUM_DOC " + Texto_Mensagem(numero) + " diferente do número " + numeroChave + " da chave");
    if (l.reg == "D100" && l.campo("TP_CT-e").empty())
        aviso(l.numero, l.reg, "TP_CT-e vazio num CT-e com chave (0 para um CT-e normal)");
    if (l.reg == "D100" && l.campo("CHV_CTE_REF") == chave)
        aviso(l.numero, l.reg, "CHV_CTE_REF repete a chave do próprio CT-e (deve ser a de outro CT-e)");
}

void Validador::referenciasFim() {
    auto naoUsados = [&](const std::unordered_map<std::string, Cadastro>& m, const char* reg, const char* oQue,
                         const std::string& cnpj) {
        for (const auto& [codigo, c] : m)
            if (!c.usado)
                aviso(c.linha, reg, std::string(oQue) + " " + Texto_Mensagem(codigo) +
                                        (cnpj.empty() ? std::string(" não usado por nenhum registro")
                                                      : " não usado por nenhum registro do estabelecimento " + cnpj));
    };
    for (const auto& e : estabelecimentos_) {
        naoUsados(e.participantes, "0150", "COD_PART", e.cnpj);
        naoUsados(e.unidades, "0190", "UNID", e.cnpj);
        naoUsados(e.itens, "0200", "COD_ITEM", e.cnpj);
    }
    naoUsados(contas_, "0500", "COD_CTA", {});
}

}  // namespace zelta::validacao
