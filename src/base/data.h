#pragma once
// Calendar dates and date-times as the program uses them. No time zones: a date-time is the
// wall-clock value stored in the databases.
#include <compare>
#include <optional>
#include <string>
#include <string_view>

namespace zelta {

struct Data {
    int ano = 0, mes = 0, dia = 0;
    int hora = 0, minuto = 0, segundo = 0;

    static Data de(int ano, int mes, int dia, int h = 0, int mi = 0, int s = 0);
    static Data hoje();
    static Data agora();
    // "dd/mm/yyyy" (with optional " hh:mm:ss"), "yyyy-mm-dd[ hh:mm:ss]", "yyyy/mm/dd",
    // "ddmmyyyy". Invalid calendar dates give nullopt.
    static std::optional<Data> analisar(std::string_view texto);

    bool valida() const;
    bool vazia() const { return ano == 0; }
    Data soData() const { return de(ano, mes, dia); }

    std::string ddmmyyyy_barras() const;   // "05/03/2024"
    std::string ddmmyyyy() const;          // "05032024"
    std::string iso() const;               // "2024-03-05 00:00:00" (the storage form)
    std::string isoData() const;           // "2024-03-05"
    std::string formatar(std::string_view mascara) const;  // tokens dd mm yyyy yy hh nn ss

    Data somarDias(int n) const;
    Data somarMeses(int n) const;          // clamps the day to the month's last day
    Data ultimoDiaDoMes() const;
    Data primeiroDiaDoMes() const;
    int diaDaSemana() const;               // 1 = Sunday ... 7 = Saturday
    long serialDias() const;               // days since 1970-01-01

    friend auto operator<=>(const Data&, const Data&) = default;
    friend bool operator==(const Data&, const Data&) = default;
};

int diasNoMes(int ano, int mes);
bool anoBissexto(int ano);

}  // namespace zelta
