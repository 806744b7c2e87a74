/* The peer of the whole-run instruction count: a careful C program that does the same terminal
   work as tabulate and nothing more. Raw mode on; the screen cleared and the report, computed
   at run time, sent in one write; one line read (up to Enter); raw mode off. Linked statically,
   as tabulate is, so that neither pays for a dynamic loader. */
#include <math.h>
#include <stdio.h>
#include <termios.h>
#include <unistd.h>

int main(void) {
  const double y = 2.8, xk = 10.5, h = 2.5;
  const int z = 1;
  double umin = 1e30;
  struct termios saved, raw;
  const int terminal = tcgetattr(STDIN_FILENO, &saved) == 0;
  if (terminal) {
    raw = saved;
    raw.c_iflag &= ~(tcflag_t)(ICRNL | IXON);
    raw.c_lflag &= ~(tcflag_t)(ICANON | ECHO | ISIG | IEXTEN);
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    tcsetattr(STDIN_FILENO, TCSANOW, &raw);
  }

  char report[1024];
  int length = snprintf(report, sizeof report,
                        "\033[H\033[J"
                        "Дано : y = %.1f , z = %d , x1 = %.1f , xk = %.1f , h = %.1f\r\n"
                        "\r\nЦикл: x      u        Umin\r\n",
                        y, z, 5.1, xk, h);
  for (double x = 5.1; x <= xk; x += h) {
    const double u = exp(z) * sin(y + x + z) - x / sqrt(z * y);
    if (u < umin) umin = u;
    length += snprintf(report + length, sizeof report - (size_t)length,
                       "  %.1f     %.3f      %.3f\r\n", x, u, umin);
  }
  length += snprintf(report + length, sizeof report - (size_t)length,
                     "\r\nОтвет: Мини-значение функции Umin = %.3f\r\n"
                     "\r\nЖми клавишу \"Enter\" закрыть окно программы.",
                     umin);
  if (write(STDOUT_FILENO, report, (size_t)length) != length) return 1;

  char key = 0;
  while (read(STDIN_FILENO, &key, 1) == 1 && key != '\r' && key != '\n') {
  }
  if (terminal) tcsetattr(STDIN_FILENO, TCSANOW, &saved);
  return 0;
}
