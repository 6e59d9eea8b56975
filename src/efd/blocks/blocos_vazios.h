#pragma once
// The blocks the company declares nothing in: A (services under ISS), F (other operations),
// I (financial institutions), P (contribution on gross revenue) and 1 (complementary
// information). Each is its opening record with IND_MOV 1 and its closing record with 2.
// Blocks I and P exist from layout 003 on; the driver calls them only there.

namespace zelta {

bool Fun_Bloco_A();
bool Fun_Bloco_F();
bool Fun_Bloco_I();
bool Fun_Bloco_P();
bool Fun_Bloco_1();
// Any block written without data (the frame alone), reported as "mod_Bloco_X".
bool Fun_Bloco_Sem_Dados(char bloco);

}  // namespace zelta
