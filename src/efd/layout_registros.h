#pragma once
// The records of the EFD-Contribuições file that this program writes, declared once as data:
// for each record its block, hierarchy level and fields in order (REG first), with the layout
// versions (COD_VER 002 to 006) in which the record and each field exist. The record writer
// checks every line against this table, and the file reader checks a finished file with it.
#include <string>
#include <string_view>
#include <vector>

namespace zelta {

// Layout versions as numbers: COD_VER "002" is 2 ... "006" is 6.
inline constexpr int VERSAO_LEIAUTE_MIN = 2;
inline constexpr int VERSAO_LEIAUTE_MAX = 6;

// "005" -> 5; anything that is not a known version gives 0.
int Versao_Leiaute(std::string_view codVer);
// 5 -> "005".
std::string Codigo_Versao_Leiaute(int versao);

struct CampoLayout {
    const char* nome;
    char tipo;          // 'N' numeric, 'C' characters
    int tamanho;        // maximum size in characters (the decimal comma included); 0 = no limit
    bool exato;         // the size is fixed (a non-empty value must have exactly `tamanho`)
    int decimais;       // numeric fields: most decimal places accepted; -1 = not numeric / none
    bool data;          // date "ddmmyyyy"
    int versaoMin = VERSAO_LEIAUTE_MIN;   // first version that has the field
    int versaoMax = VERSAO_LEIAUTE_MAX;   // last version that has the field
    bool obrigatorio = false;       // an empty value is refused
    bool livre = false;             // free text: cut to its size; codes are never cut
    const char* lista = nullptr;    // the values accepted, ";" between them; nullptr = any
    std::string listaMarcada = {};  // the same as ";a;b;c;", for naLista

    bool naLista(std::string_view valor) const;

    bool naVersao(int v) const { return v >= versaoMin && v <= versaoMax; }
};

struct RegistroLayout {
    const char* reg;
    int nivel;
    int versaoMin;
    int versaoMax;
    std::vector<CampoLayout> campos;   // REG first

    char bloco() const { return reg[0]; }
    bool naVersao(int v) const { return v >= versaoMin && v <= versaoMax; }
    // Fields of the record in that version, REG included.
    std::vector<const CampoLayout*> camposDaVersao(int versao) const;
    // Number of values after REG that a line of this record carries in that version.
    size_t quantidadeValores(int versao) const;
    // Opening (X001) and closing (X990) records of a block.
    bool abertura() const;
    bool encerramento() const;
};

// Every record of the table, in file order.
const std::vector<RegistroLayout>& Layout_Registros();
// nullptr when the record is not in the table.
const RegistroLayout* Layout_Registro(std::string_view reg);
// The blocks of the file in their order for a layout version ('0', 'A', 'C', ..., '9').
std::string Blocos_do_Leiaute(int versao);
// Position of a block in the file order (0 for '0' ... ), -1 when unknown.
int Ordem_do_Bloco(char bloco);

}  // namespace zelta
