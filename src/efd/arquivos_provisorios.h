#pragma once
// The files a generation hands to the person (the EFD file and its side reports) are written
// under temporary names in their own folder and put in place together only when the run
// succeeds; a failed or cancelled run removes its temporaries and leaves the earlier files
// as they were. A temporary name starts with a dot, so no listing or month cleanup takes it
// for a finished file. Temporaries left by a process that died are removed by the exit
// and signal handlers where the system lets them run.
#include <string>
#include <vector>

namespace zelta {

class ArquivosProvisorios {
public:
    ArquivosProvisorios();
    ~ArquivosProvisorios();   // removes what was not put in place
    ArquivosProvisorios(const ArquivosProvisorios&) = delete;
    ArquivosProvisorios& operator=(const ArquivosProvisorios&) = delete;

    // Registers a final path and answers the temporary that stands for it. Registered finals
    // are replaced on success: by their temporary when one was written, otherwise removed
    // (an earlier run's report no longer applies).
    std::string provisorio(const std::string& final);
    // Whether the path is a registered final (or its temporary).
    bool registrado(const std::string& caminho) const;

    // A file that could not be written whole: the run must not put anything in place.
    void falhar(const std::string& final, const std::string& motivo);
    bool falhou() const { return !erro_.empty(); }
    const std::string& erro() const { return erro_; }

    // Puts every temporary in place, after removing the earlier files given (the month's
    // other files). False, with the reason in erro(), when something was refused; the
    // temporaries are then removed.
    bool efetivar(const std::vector<std::string>& apagarAntes = {});
    // Removes the temporaries (failure, cancel).
    void descartar();

private:
    struct Par {
        std::string final, temporario;
    };
    std::vector<Par> pares_;
    std::string erro_;
};

// Installs, once per process, the handlers that remove the temporaries of a run when the
// program ends in the middle of it (exit, interrupt, termination, hang-up).
void InstalarLimpezaProvisorios();

}  // namespace zelta
