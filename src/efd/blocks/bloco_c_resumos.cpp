// The summary writers of block C are not part of this build yet: they write nothing and let
// the block go on, so files without model 02 notes, utility bills and coupons come out whole.
#include "efd/blocks/bloco_c_resumos.h"

namespace zelta {

bool Fun_Notas_Nao_ECF(const std::string&) { return true; }
bool Fun_Notas_Contas_De_Energia(const std::string&) { return true; }
bool Fun_Notas_Cupom(const std::string&) { return true; }

}  // namespace zelta
