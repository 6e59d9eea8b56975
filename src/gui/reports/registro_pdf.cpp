// Linked into the command line: makes "--formato pdf" available there.
#include "gui/reports/superficie_qt.h"

namespace {
const bool registrado = (zelta::Registrar_Pdf_Qt(), true);
}
