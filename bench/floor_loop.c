/* The floor of a pass: per record, read 2389 bytes of the user file, write 60 bytes to the
   terminal and sleep 10 ms. Nothing else.   floor_loop USER_FILE */
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  unsigned char record[2389];
  char line[61];
  memset(line, 'x', 60);
  const struct timespec pause = {0, 10000000};
  while (read(fd, record, sizeof record) == (ssize_t)sizeof record) {
    if (write(STDOUT_FILENO, line, 60) != 60) return 1;
    nanosleep(&pause, NULL);
  }
  close(fd);
  return 0;
}
