// One application object for every screen test (the program's own, so that an error out of a
// handler is reported as in the program), on the offscreen platform unless told otherwise.
#include <gtest/gtest.h>

#include <QApplication>

#include "gui/aplicacao.h"

namespace {

class AmbienteQt : public testing::Environment {
public:
    void SetUp() override {
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
        static int argc = 1;
        static char nome[] = "test_gui";
        static char* argv[] = {nome, nullptr};
        app_ = new zelta::AplicacaoZelta(argc, argv);
    }
    void TearDown() override {
        delete app_;
        app_ = nullptr;
    }

private:
    QApplication* app_ = nullptr;
};

[[maybe_unused]] testing::Environment* const ambiente = testing::AddGlobalTestEnvironment(new AmbienteQt);

}  // namespace
