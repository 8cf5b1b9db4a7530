<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>TWindowTexts</name>
    <message>
        <location filename="texts.cpp" line="9"/>
        <source>открыть</source>
        <translation>open</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="10"/>
        <source>удалить</source>
        <translation>clear</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="11"/>
        <source>старт</source>
        <translation>start</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="12"/>
        <source>турнир</source>
        <translation>tourney</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="17"/>
        <source>размер поля:</source>
        <translation>arena size:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="20"/>
        <source>Маленький</source>
        <translation>Small</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="21"/>
        <source>Большой</source>
        <translation>Large</translation>
    </message>
    <message numerus="yes">
        <location filename="texts.cpp" line="25"/>
        <source>Время: %n секунд</source>
        <translation>
            <numerusform>Time: %n second</numerusform>
            <numerusform>Time: %n seconds</numerusform>
        </translation>
    </message>
    <message>
        <location filename="texts.cpp" line="27"/>
        <source>Циклы: %1</source>
        <translation>Cycles: %1</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="32"/>
        <source>Место      Имя программы      Процессы   Поколение</source>
        <extracomment>One line over the columns; the columns are placed by their own x, so the blanks set the words over them.</extracomment>
        <translation>Place       Program name          Machines     Generation</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="36"/>
        <source>%1: %2 победил.</source>
        <translation>%1: %2 won.</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="38"/>
        <source>Ничья!</source>
        <translation>Draw!</translation>
    </message>
    <message numerus="yes">
        <location filename="texts.cpp" line="40"/>
        <source>Общее количество времени эмуляции: %n секунд.</source>
        <translation>
            <numerusform>Total emulation time: %n second.</numerusform>
            <numerusform>Total emulation time: %n seconds.</numerusform>
        </translation>
    </message>
    <message>
        <location filename="texts.cpp" line="43"/>
        <source>Общее количество циклов эмуляции: %1.</source>
        <translation>Total emulation cycles: %1.</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="46"/>
        <source>Количество поколений процессов: %1.</source>
        <translation>Machine generations: %1.</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="49"/>
        <source>Машина</source>
        <translation>Machine</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="50"/>
        <source>Клетка:</source>
        <translation>Cell:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="52"/>
        <source>свободна</source>
        <extracomment>Said of a cell (клетка, feminine) that holds no machine.</extracomment>
        <translation>free</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="53"/>
        <source>Программа:</source>
        <translation>Program:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="54"/>
        <source>Направление:</source>
        <translation>Direction:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="57"/>
        <source>влево</source>
        <translation>left</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="58"/>
        <source>вверх</source>
        <translation>up</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="59"/>
        <source>вправо</source>
        <translation>right</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="60"/>
        <source>вниз</source>
        <translation>down</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="64"/>
        <source>IP:</source>
        <translation>IP:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="65"/>
        <source>Ожидание:</source>
        <translation>Wait:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="66"/>
        <source>Поколение:</source>
        <translation>Generation:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="67"/>
        <source>Регистры:</source>
        <translation>Registers:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="68"/>
        <source>Код:</source>
        <translation>Code:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="71"/>
        <source>Сделала:</source>
        <extracomment>What the machine did in the last cycle: an opcode, wait, stall or none.</extracomment>
        <translation>Did:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="72"/>
        <source>Впереди:</source>
        <translation>In front:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="73"/>
        <source>край поля</source>
        <translation>the arena&apos;s edge</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="75"/>
        <source>Уничтожена в цикле %1.</source>
        <extracomment>Said of a machine (машина, feminine).</extracomment>
        <translation>Destroyed in cycle %1.</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="77"/>
        <source>Уничтожена в цикле %1 программой %2.</source>
        <translation>Destroyed in cycle %1 by %2.</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="79"/>
        <source>Показать клетку</source>
        <translation>Show its cell</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="82"/>
        <source>Tavik - идёт, цикл %1, зерно %2</source>
        <translation>Tavik - running, cycle %1, seed %2</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="85"/>
        <source>Tavik - пауза, цикл %1, зерно %2</source>
        <translation>Tavik - paused, cycle %1, seed %2</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="88"/>
        <source>Tavik - окончен, цикл %1, зерно %2</source>
        <translation>Tavik - over, cycle %1, seed %2</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="91"/>
        <source>Tavik - турнир, цикл %1, зерно %2</source>
        <translation>Tavik - tournament, cycle %1, seed %2</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="94"/>
        <source>Tavik - следующий матч: зерно %1</source>
        <translation>Tavik - next match: seed %1</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="97"/>
        <source>Выбрать программы (O)</source>
        <translation>Choose the programs (O)</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="98"/>
        <source>Выбрать программы: не во время матча (сначала «удалить», C)</source>
        <translation>Choose programs: not while a match runs (clear it first, C)</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="99"/>
        <source>Убрать программы и матч (C)</source>
        <translation>Clear the programs and the match (C)</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="100"/>
        <source>Начать новый матч (S)</source>
        <translation>Start a new match (S)</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="101"/>
        <source>Турнир: весь матч сразу, без показа (T)</source>
        <translation>Tournament: a whole match at once, not shown (T)</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="102"/>
        <source>Медленно: цикл за 200 мс (1)</source>
        <translation>Slow: a cycle every 200 ms (1)</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="103"/>
        <source>Быстро: цикл за 10 мс (2)</source>
        <translation>Fast: a cycle every 10 ms (2)</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="104"/>
        <source>Пауза и продолжение (пробел)</source>
        <translation>Pause and resume (Space)</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="105"/>
        <source>Добавить выбранный файл (Enter)</source>
        <translation>Add the selected file (Enter)</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="106"/>
        <source>Убрать выбранную программу из списка (Delete)</source>
        <translation>Take the selected program off the list (Delete)</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="107"/>
        <source>Открыть выбранный файл в редакторе (F4)</source>
        <translation>Open the selected file in the editor (F4)</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="108"/>
        <source>Загрузить выбранные программы (Ctrl+Enter)</source>
        <translation>Load the chosen programs (Ctrl+Enter)</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="109"/>
        <source>Убрать все программы (Ctrl+Delete)</source>
        <translation>Clear all programs (Ctrl+Delete)</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="111"/>
        <source>Клавиши</source>
        <translation>Keys</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="113"/>
        <source>O	выбрать программы; в панели: Enter добавить, Delete убрать, F4 править, Ctrl+Enter загрузить, Ctrl+Delete убрать все</source>
        <translation>O	choose programs; in the picker: Enter add, Delete remove, F4 edit, Ctrl+Enter accept, Ctrl+Delete clear all</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="114"/>
        <source>S	начать новый матч</source>
        <translation>S	start a new match</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="115"/>
        <source>T	турнир: весь матч сразу</source>
        <translation>T	tournament: a whole match at once</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="116"/>
        <source>C	убрать программы и матч</source>
        <translation>C	clear the programs and the match</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="117"/>
        <source>1, 2, 3	медленно, быстро, быстрее всего</source>
        <translation>1, 2, 3	slow, fast, fastest</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="118"/>
        <source>Пробел	пауза и продолжение</source>
        <translation>Space	pause and resume</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="119"/>
        <source>→ или .; J	один цикл, на паузе; к циклу N</source>
        <translation>→ or .; J	one cycle, paused; on to cycle N</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="120"/>
        <source>G	показать или скрыть популяцию</source>
        <translation>G	show or hide the population</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="121"/>
        <source>Щелчок по машине	инспектор; стрелки в нём: соседние клетки</source>
        <translation>Click on a machine	the inspector; in it, the arrows: the next cells</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="122"/>
        <source>Escape	закрыть панель выбора, инспектор, популяцию</source>
        <translation>Escape	close the picker, the inspector, the population</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="123"/>
        <source>F1; Ctrl+плюс/минус/0	эта справка; крупнее, мельче, 1x</source>
        <translation>F1; Ctrl+plus/minus/0	this help; larger, smaller, 1x</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="126"/>
        <source>Раунды</source>
        <translation>Rounds</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="127"/>
        <source>Какой раунд показать?</source>
        <translation>Which round to show?</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="129"/>
        <source>Раунд %1: %2 победил, циклы: %3</source>
        <translation>Round %1: %2 won, cycles: %3</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="132"/>
        <source>Раунд %1: ничья, циклы: %2</source>
        <translation>Round %1: draw, cycles: %2</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="135"/>
        <source>В файле нет раунда %1</source>
        <translation>The file has no round %1</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="137"/>
        <source>В файле нет ни одного раунда</source>
        <translation>The file has no rounds</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="139"/>
        <source>Файл программы изменился с тех пор, как раунды были записаны:
%1</source>
        <translation>The program file has changed since the rounds were recorded:
%1</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="142"/>
        <source>Раундов в файле: %1, слишком много для списка.
Какой раунд показать? Его можно задать и сразу: --round N</source>
        <translation>The file holds %1 rounds, too many to list.
Which round to show? It can also be given at once: --round N</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="145"/>
        <source>Записи раундов</source>
        <translation>Round records</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="147"/>
        <source>Читаю записи раундов: %1
раундов прочитано: %2</source>
        <translation>Reading the round records: %1
rounds read: %2</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="149"/>
        <source>Прервать</source>
        <translation>Stop</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="152"/>
        <source>Нет приложения, чтобы открыть файл программы:
%1</source>
        <translation>No application to open the program file:
%1</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="155"/>
        <source>К циклу</source>
        <translation>Run to cycle</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="157"/>
        <source>Сейчас цикл %1. До какого цикла идти (без показа)?</source>
        <translation>Now at cycle %1. Run on to which cycle (not shown)?</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="160"/>
        <source>ОК</source>
        <translation>OK</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="161"/>
        <source>Отмена</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="164"/>
        <source>ожидание</source>
        <translation>wait</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="165"/>
        <source>простой</source>
        <translation>stall</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="166"/>
        <source>ничего</source>
        <translation>none</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="174"/>
        <source>Файл не найден</source>
        <translation>File not found</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="175"/>
        <source>не обычный файл</source>
        <translation>not a regular file</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="176"/>
        <source>Нет доступа</source>
        <translation>Permission denied</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="177"/>
        <source>Это папка</source>
        <translation>Is a directory</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="178"/>
        <source>Не папка</source>
        <translation>Not a directory</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="179"/>
        <source>Слишком много ссылок подряд</source>
        <translation>Too many levels of symbolic links</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="180"/>
        <source>Слишком длинное имя файла</source>
        <translation>File name too long</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="182"/>
        <source>больше 16 МиБ, а в программе не больше 100 команд</source>
        <translation>larger than 16 MiB; a program has at most 100 instructions</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="183"/>
        <source>нет заголовка: это не файл записей раундов</source>
        <translation>no header: not a file of round records</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="184"/>
        <source>строка не JSON</source>
        <translation>not a JSON line</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="185"/>
        <source>не читается</source>
        <translation>cannot be read</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="195"/>
        <source>Популяция</source>
        <translation>Population</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="196"/>
        <source>Матча ещё не было</source>
        <translation>No match yet</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="197"/>
        <source>циклы</source>
        <translation>cycles</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="198"/>
        <source>машины</source>
        <translation>machines</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="199"/>
        <source>Логарифмическая шкала</source>
        <translation>Log scale</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="200"/>
        <source>цикл %1</source>
        <translation>cycle %1</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="201"/>
        <source>Щелчок по программе показывает только её</source>
        <translation>Click a program to show it alone</translation>
    </message>
</context>
</TS>
