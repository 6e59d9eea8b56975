#pragma once
// The confirmations around the generation run.
namespace zelta {

// The questions some installations want. Each is asked only when the customer code of the
// installation is in its list of zelta.ini, section "Instalacao" (codes separated by "," or
// ";"; no list, no question):
//   "ListaPerguntaValidar"  "Você deseja validar as informações?" before the check run
//   "ListaPerguntaGerar"    "Você deseja gerar o arquivo?" after it passed
// Both answer false only when the question was asked and answered No.
bool Fun_Pergunta_Validar_Informacoes();
bool Fun_Pergunta_Gerar_Arquivo();

}  // namespace zelta
