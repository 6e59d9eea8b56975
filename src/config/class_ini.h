#pragma once
// Private-profile INI files, read and written the way the business system's Windows programs
// do it, so the same "zelta.ini" can be shared with them:
//  - sections and keys are found without regard to case (accented letters too), blanks
//    around names and values do not count, the first matching section and key win;
//  - no escaping: a value is the text after the first "=", a pair of matching quotes around
//    it is dropped on reading; CR and LF are removed from values before writing;
//  - ";" starts a comment line; a line that is neither a section, a key nor a comment is
//    skipped on reading and kept as it stands on writing;
//  - writing changes one line (or adds one, or a section at the end) and keeps every other
//    section, key, comment and line of the file exactly as it was.
// Files are written in UTF-8; a file that is not valid UTF-8 is read as Windows-1252 (a copy
// from a Windows workstation).
//
// Location of "zelta.ini" (GetIniFileName):
//  1. $ZELTA_INI: when it names an existing folder, or ends in "/", the file is zelta.ini in
//     that folder; otherwise it is the path of the file itself (any name).
//  2. else $XDG_CONFIG_HOME/zelta/zelta.ini (when the variable holds an absolute path);
//  3. else ~/.config/zelta/zelta.ini.
// File names are compared without regard to case, so "Zelta.ini" is the same file.
#include <string>

namespace zelta {

class ClassINI {
public:
    // Full path of the INI file named nome by the location rule above.
    static std::string GetIniFileName(const std::string& nome = "zelta.ini");
    // Folder that holds the program's INI files (ends in "/").
    static std::string PastaIni();

    // Writes secao/chave = valor (CR and LF removed). arquivo empty = GetIniFileName().
    // Creates the folder and the file when missing. Answers false when the file cannot be
    // written (nothing is lost: the file is replaced only once the new text is complete).
    static bool WriteString(const std::string& secao, const std::string& chave,
                            const std::string& valor, const std::string& arquivo = {});
    // The value, or padrao when the section or key is missing; at most tamanho - 1 characters.
    static std::string GetString(const std::string& secao, const std::string& chave,
                                 const std::string& padrao, int tamanho = 256,
                                 const std::string& arquivo = {});
    // Leading whole number of the value ("12abc" gives 12, "abc" gives 0); padrao when the
    // key is missing or its value is empty.
    static int GetInt(const std::string& secao, const std::string& chave, int padrao,
                      const std::string& arquivo = {});
    // GetString with tamanho, then the leading number as a long; padrao when the text is empty.
    static long GetLong(const std::string& secao, const std::string& chave, long padrao,
                        int tamanho = 256, const std::string& arquivo = {});

    // Whether the file can serve as settings: true when it is readable text, or missing
    // (*ausente set: the defaults hold). False, with the reason in *erro, when it exists but
    // cannot be read (a folder, no permission) or is no settings file (binary data): reading
    // it as empty would silently put defaults, such as the local database, in place of what
    // it says. arquivo empty = GetIniFileName().
    static bool VerificarArquivo(std::string* erro, bool* ausente = nullptr, const std::string& arquivo = {});

    // Whether the key is present in the section (its value may be empty).
    static bool ExisteChave(const std::string& secao, const std::string& chave,
                            const std::string& arquivo = {});
};

}  // namespace zelta
