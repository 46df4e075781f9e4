/* The pass's screen as a plain ncurses program draws it: the same banner, heading, labels and
   values, in the same colours, refreshed after every record, with the same 10 ms pause and
   no file written. The yardstick for the bytes the pass sends a terminal.
     ncurses_peer USER_FILE */
#include <curses.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

enum { kRecord = 2389, kNameRow = 9, kValueColumn = 27 };

int main(int argc, char** argv) {
  if (argc < 2) return 2;
  int fd = open(argv[1], O_RDONLY);
  if (fd < 0) return 1;
  initscr();
  start_color();
  use_default_colors();
  init_pair(1, COLOR_YELLOW, -1);
  init_pair(2, COLOR_MAGENTA, -1);
  init_pair(3, COLOR_BLUE, -1);
  attrset(COLOR_PAIR(1) | A_BOLD);
  mvaddstr(0, 9, "Tallyquill!  v1.2  - file points for flagged users");
  attrset(COLOR_PAIR(2));
  mvaddstr(3, 12, "Giving all users with flag Z 500 filepoints");
  attrset(COLOR_PAIR(3) | A_BOLD);
  mvaddstr(kNameRow, 9, "User Name      : ");
  mvaddstr(kNameRow + 1, 9, "Z Flag?        : ");
  mvaddstr(kNameRow + 2, 9, "User Old Fpts  : ");
  mvaddstr(kNameRow + 3, 9, "User New Ftps  : ");
  attrset(COLOR_PAIR(1) | A_BOLD);
  unsigned char record[kRecord];
  while (read(fd, record, sizeof record) == (ssize_t)sizeof record) {
    char name[64];
    const int length = record[0] > 35 ? 35 : record[0];
    memcpy(name, record + 1, (size_t)length);
    name[length] = '\0';
    const int points = (short)(record[291] | record[292] << 8);
    const int flagged = record[881] != 0;
    mvprintw(kNameRow, kValueColumn, "%-35s", name);
    mvaddstr(kNameRow + 1, kValueColumn, flagged ? "Yes  " : "No   ");
    mvprintw(kNameRow + 2, kValueColumn, "%-12d", points);
    mvprintw(kNameRow + 3, kValueColumn, "%-12d", flagged ? 500 : points);
    move(kNameRow + 4, 0);
    refresh();
    napms(10);
  }
  endwin();
  close(fd);
  return 0;
}
