/* The baseline for the whole-run instruction count: a plain C program that prints the same
   report with printf and waits for a line. */
#include <math.h>
#include <stdio.h>

int main(void) {
  const double y = 2.8, xk = 10.5, h = 2.5;
  const int z = 1;
  double umin = 1e30;
  printf("\033[H\033[2J");
  printf("Дано : y = %.1f , z = %d , x1 = %.1f , xk = %.1f , h = %.1f\r\n", y, z, 5.1, xk, h);
  printf("\nЦикл: x      u        Umin\r\n");
  for (double x = 5.1; x <= xk; x += h) {
    const double u = exp(z) * sin(y + x + z) - x / sqrt(z * y);
    if (u < umin) umin = u;
    printf("  %.1f     %.3f      %.3f\r\n", x, u, umin);
  }
  printf("\nОтвет: Мини-значение функции Umin = %.3f\r\n", umin);
  printf("\nЖми клавишу \"Enter\" закрыть окно программы.");
  fflush(stdout);
  char line[256];
  if (fgets(line, sizeof line, stdin) == NULL) return 0;
  return 0;
}
