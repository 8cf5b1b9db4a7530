<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="ru">
<context>
    <name>TWindowTexts</name>
    <message>
        <location filename="texts.cpp" line="7"/>
        <source>открыть</source>
        <translation>open</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="8"/>
        <source>удалить</source>
        <translation>clear</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="9"/>
        <source>старт</source>
        <translation>start</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="10"/>
        <source>турнир</source>
        <translation>tourney</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="11"/>
        <source>размер поля:</source>
        <translation>arena size:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="13"/>
        <source>Маленький</source>
        <translation>Small</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="14"/>
        <source>Большой</source>
        <translation>Large</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="17"/>
        <source>Время: %1 секунд</source>
        <translation>Time: %1 seconds</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="19"/>
        <source>Циклы: %1</source>
        <translation>Cycles: %1</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="24"/>
        <source>Место      Имя программы      Процессы   Поколение</source>
        <extracomment>One line over the columns; the columns are placed by their own x, so the blanks set the words over them.</extracomment>
        <translation>Place       Program name          Machines     Generation</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="28"/>
        <source>%1: %2 победил.</source>
        <translation>%1: %2 won.</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="30"/>
        <source>Ничья!</source>
        <translation>Draw!</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="32"/>
        <source>Общее количество времени эмуляции: %1 секунд.</source>
        <translation>Total emulation time: %1 seconds.</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="35"/>
        <source>Общее количество циклов эмуляции: %1.</source>
        <translation>Total emulation cycles: %1.</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="38"/>
        <source>Количество поколений процессов: %1.</source>
        <translation>Machine generations: %1.</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="41"/>
        <source>Машина</source>
        <translation>Machine</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="42"/>
        <source>Клетка:</source>
        <translation>Cell:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="44"/>
        <source>свободна</source>
        <extracomment>Said of a cell (клетка, feminine) that holds no machine.</extracomment>
        <translation>free</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="45"/>
        <source>Программа:</source>
        <translation>Program:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="46"/>
        <source>Направление:</source>
        <translation>Direction:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="49"/>
        <source>влево</source>
        <translation>left</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="50"/>
        <source>вверх</source>
        <translation>up</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="51"/>
        <source>вправо</source>
        <translation>right</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="52"/>
        <source>вниз</source>
        <translation>down</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="56"/>
        <source>IP:</source>
        <translation>IP:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="57"/>
        <source>Ожидание:</source>
        <translation>Wait:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="58"/>
        <source>Поколение:</source>
        <translation>Generation:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="59"/>
        <source>Регистры:</source>
        <translation>Registers:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="60"/>
        <source>Код:</source>
        <translation>Code:</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="62"/>
        <source>Популяция</source>
        <translation>Population</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="63"/>
        <source>Матча ещё не было</source>
        <translation>No match yet</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="64"/>
        <source>циклы</source>
        <translation>cycles</translation>
    </message>
    <message>
        <location filename="texts.cpp" line="65"/>
        <source>машины</source>
        <translation>machines</translation>
    </message>
</context>
</TS>
