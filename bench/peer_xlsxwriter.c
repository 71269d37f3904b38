/* The XLSX benchmark's peer: libxlsxwriter in constant-memory mode writing the benchmark's rows
 * (see bench_formats.cpp): peer_xlsxwriter <file> <rows>. */
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <xlsxwriter.h>

/* Exits with 2 for a wrong argument count, 1 when the workbook cannot be created or saved, and 0
   otherwise. Constant-memory mode keeps only the current row, so cells must be written in
   ascending row order, as the loops here do. */
int main(int argc, char** argv)
{
    if (argc != 3)
        return 2;
    const long linhas = atol(argv[2]);
    lxw_workbook_options opcoes = {.constant_memory = LXW_TRUE, .tmpdir = NULL, .use_zip64 = LXW_FALSE};
    lxw_workbook* wb = workbook_new_opt(argv[1], &opcoes);
    if (!wb)
        return 1;
    lxw_worksheet* ws = workbook_add_worksheet(wb, "Talhoes");
    lxw_format* negrito = workbook_add_format(wb);
    format_set_bold(negrito);
    lxw_format* data = workbook_add_format(wb);
    format_set_num_format(data, "dd/mm/yyyy");
    char texto[32];
    for (int c = 0; c < 20; ++c) {
        snprintf(texto, sizeof texto, "Coluna %d", c + 1);
        worksheet_write_string(ws, 0, (lxw_col_t)c, texto, negrito);
    }
    /* 2026-01-01 is day 46023 of the spreadsheet calendar. */
    for (long r = 0; r < linhas; ++r) {
        /* Row 0 holds the headings, so data row r goes to sheet row r + 1. */
        const lxw_row_t l = (lxw_row_t)(r + 1);
        snprintf(texto, sizeof texto, "Talhao %ld", r);
        worksheet_write_string(ws, l, 0, texto, NULL);
        worksheet_write_number(ws, l, 1, 46023.0 + (double)(r % 365), data);
        worksheet_write_number(ws, l, 2, (double)((r * 7919) % 1000), NULL);
        for (int c = 3; c < 20; ++c) {
            /* Multiplying in unsigned 64 bits and reducing below 10 000 000 gives repeatable
               values; dividing by 1000 then puts each cell between 0 and 9999.999. */
            const uint64_t v = ((uint64_t)(r * 131 + c * 977) * 2654435761ull) % 10000000ull;
            worksheet_write_number(ws, l, (lxw_col_t)c, (double)v / 1000.0, NULL);
        }
    }
    return workbook_close(wb) == LXW_NO_ERROR ? 0 : 1;
}
