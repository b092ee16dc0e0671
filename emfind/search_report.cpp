#include "search_report.h"

#include "comp_elements.h"

void print_search_header(std::FILE* out, double measured)
{
    std::fputs("\n", out);
    if (settings.comment[0] != '\0')
        std::fprintf(out, "Text      \t%s\n", settings.comment);
    std::fputs("Composition\t", out);
    for (const auto& row : comp_elements)
        if (row.max > 0)
            std::fprintf(out, "%s:%d-%d ", row.symbol, row.min, row.max);
    std::fputs("\n", out);
    std::fprintf(out, "Tol (mmu)\t%.1f\n", settings.tolerance);
    std::fprintf(out, "Measured\t%.4f\n", measured);
    std::fprintf(out, "Charge  \t%+.1f\n", settings.charge);
}

void print_candidate(std::FILE* out, double measured, double mass, float rdb)
{
    for (const auto& row : comp_elements)
        if (row.count > 0)
            std::fprintf(out, "%s%d.", row.symbol, row.count);
    std::fprintf(out, "\t\t%.1f\t%.4f\t%+.1f mmu \n", static_cast<double>(rdb), mass, (measured - mass) * 1000);
}

void print_search_summary(std::FILE* out, std::uint64_t found, std::uint64_t evaluated, double seconds)
{
    if (found == 0)
        std::fprintf(out, "No matching combination found in %6.0f seconds.\n", seconds);
    else
        std::fprintf(out, "\n%llu formulas found in %6.0f seconds by evaluating %llu formulae.\n",
                     static_cast<unsigned long long>(found), seconds, static_cast<unsigned long long>(evaluated));
    std::fputs("RDBs are overloaded to maximum valence values (N=3,P=5,S=6).\n", out);
}
