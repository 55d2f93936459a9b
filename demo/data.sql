-- Demo rows. Everything is derived from row numbers through fixed integer
-- hashes, so every build yields byte-identical data (no random()).
-- Hash: two multiplicative steps modulo the Mersenne prime 2^31-1, which keeps
-- every intermediate product far below 2^63.

CREATE TEMP TABLE seq AS
WITH RECURSIVE s(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM s WHERE n < 6000)
SELECT n FROM s;

INSERT INTO categories (category_id, name, description) VALUES
  (1, 'Coffee & Tea', 'Beans, leaves and everything to brew them'),
  (2, 'Bakery', 'Bread, cakes and Gebäck, baked daily'),
  (3, 'Kitchen', NULL),
  (4, 'Stationery', 'Paper, pens, notebooks'),
  (5, 'Garden', 'Seeds, tools and pots'),
  (6, 'Electronics', 'Small gadgets and accessories'),
  (7, 'Toys', NULL),
  (8, 'Books', 'Paperbacks in several languages'),
  (9, 'Outdoor', 'Camping and hiking gear'),
  (10, 'Cleaning', 'Eco-friendly detergents');

-- Name pools per country; weights are percentages of generated customers.
CREATE TEMP TABLE locales (ord INTEGER, country TEXT, dial TEXT, sep TEXT,
                           family_first INTEGER, weight INTEGER,
                           firsts TEXT, lasts TEXT, cities TEXT);
INSERT INTO locales VALUES
 (1, 'DE', '+49', ' ', 0, 14,
  '["Jürgen","Günther","Björn","Käthe","Sören","Jörg","Lena","Maximilian","Anna","Lukas","Sophie","Felix","Marie","Jonas"]',
  '["Müller","Schäfer","Weiß","Strauß","Groß","Schröder","Köhler","Fuchs","Wagner","Becker","Hoffmann","Schulze","Krämer","Böhm"]',
  '["München","Köln","Düsseldorf","Nürnberg","Saarbrücken","Gießen","Lübeck","Berlin","Hamburg","Göttingen"]'),
 (2, 'US', '+1', ' ', 0, 12,
  '["John","Mary","Robert","Linda","Michael","Emily","David","Sarah","James","Jessica","Chris","Olivia"]',
  '["Smith","Johnson","Williams","Brown","Jones","Miller","Davis","O''Brien","Taylor","Anderson","Clark"]',
  '["New York","Chicago","Springfield","Portland","Austin","Boston","Seattle"]'),
 (3, 'FR', '+33', ' ', 0, 8,
  '["François","Hélène","Agnès","Jérôme","Cécile","Théo","Zoé","Noël","Amélie","Gaëlle","Léa","Mathis"]',
  '["Lefèvre","Dubois","Girard","Bélanger","Rousseau","Fournier","Lemaître","Mercier","Châtelain","Gauthier"]',
  '["Paris","Lyon","Besançon","Orléans","Nîmes","Béziers","Saint-Étienne","Angoulême"]'),
 (4, 'ES', '+34', ' ', 0, 7,
  '["José","María","Iñaki","Begoña","Ramón","Lucía","Ángel","Inés","Jesús","Núria"]',
  '["Muñoz","Peña","García","Fernández","Ibáñez","Núñez","Martínez","Gómez","Sánchez","Castaño"]',
  '["A Coruña","Málaga","Córdoba","León","Cádiz","Logroño","Madrid","Sevilla"]'),
 (5, 'PL', '+48', ' ', 0, 8,
  '["Łukasz","Żaneta","Małgorzata","Paweł","Zbigniew","Wojciech","Agnieszka","Michał","Joanna","Bożena","Grzegorz"]',
  '["Wójcik","Brzęczyszczykiewicz","Kowalczyk","Żółtowski","Wiśniewski","Dąbrowski","Lewandowski","Szymański","Kamiński","Zieliński"]',
  '["Łódź","Kraków","Gdańsk","Wrocław","Poznań","Toruń","Białystok","Bielsko-Biała"]'),
 (6, 'GB', '+44', ' ', 0, 6,
  '["Oliver","Amelia","Harry","Isla","George","Ava","Siobhán","Rhys"]',
  '["Smith","Jones","Taylor","Wilson","Evans","Thomas","O''Neill","Ap Rhys-Price"]',
  '["London","Manchester","Leeds","Bristol","Edinburgh","Cardiff"]'),
 (7, 'GR', '+30', ' ', 0, 5,
  '["Γιώργος","Μαρία","Δημήτρης","Ελένη","Νίκος","Κατερίνα","Ιωάννης","Σοφία"]',
  '["Παπαδόπουλος","Οικονόμου","Γεωργίου","Νικολάου","Καραγιάννης","Βασιλείου","Αλεξίου"]',
  '["Αθήνα","Θεσσαλονίκη","Πάτρα","Ηράκλειο","Λάρισα","Βόλος"]'),
 (8, 'JP', '+81', ' ', 1, 6,
  '["太郎","花子","健太","さくら","翔太","美咲","大輔","陽菜"]',
  '["山田","佐藤","鈴木","高橋","田中","渡辺","伊藤","中村"]',
  '["東京","大阪","京都","名古屋","札幌","福岡","横浜"]'),
 (9, 'CN', '+86', '', 1, 6,
  '["伟","芳","娜","秀英","敏","静","强","磊","军","洋"]',
  '["王","李","张","刘","陈","杨","黄","赵"]',
  '["北京","上海","广州","深圳","成都","杭州","武汉"]'),
 (10, 'KR', '+82', '', 1, 3,
  '["민준","서연","지호","하은","도윤","수빈"]',
  '["김","이","박","최","정"]',
  '["서울","부산","인천","대구","대전"]'),
 (11, 'SE', '+46', ' ', 0, 4,
  '["Åsa","Björn","Örjan","Märta","Linnéa","Sven","Ingrid","Håkan"]',
  '["Ångström","Öberg","Lindqvist","Sjöberg","Ekström","Nilsson","Åkesson"]',
  '["Göteborg","Malmö","Västerås","Örebro","Linköping","Jönköping","Umeå"]'),
 (12, 'CZ', '+420', ' ', 0, 4,
  '["Jiří","Tomáš","Zuzana","Kateřina","Přemysl","Lucie","Radek"]',
  '["Dvořák","Novák","Černý","Procházka","Kučera","Růžička","Svoboda"]',
  '["Praha","Brno","Plzeň","Ostrava","České Budějovice","Olomouc"]'),
 (13, 'TR', '+90', ' ', 0, 4,
  '["Şükrü","Ayşe","Çağla","Gökhan","Ömer","Işıl","Doğan","Elif"]',
  '["Öztürk","Yılmaz","Çelik","Şahin","Doğan","Aydın","Kılıç"]',
  '["İstanbul","Ankara","İzmir","Eskişehir","Muğla","Şanlıurfa"]'),
 (14, 'RU', '+7', ' ', 0, 4,
  '["Дмитрий","Анна","Сергей","Ольга","Алексей","Наталья","Юрий"]',
  '["Иванов","Смирнов","Кузнецов","Попов","Соколов","Лебедев"]',
  '["Москва","Санкт-Петербург","Новосибирск","Казань","Екатеринбург"]'),
 (15, 'BR', '+55', ' ', 0, 4,
  '["João","Conceição","Gonçalo","Inês","Sebastião","Luíza"]',
  '["Gonçalves","Magalhães","Simões","Brandão","Araújo"]',
  '["São Paulo","Florianópolis","Belém","Goiânia","Maceió"]'),
 (16, 'VN', '+84', ' ', 1, 3,
  '["Anh","Dũng","Hương","Phương","Tuấn","Thảo"]',
  '["Nguyễn","Trần","Lê","Phạm","Hoàng","Võ"]',
  '["Hà Nội","Hồ Chí Minh","Đà Nẵng","Huế","Hải Phòng"]'),
 (17, 'IS', '+354', ' ', 0, 2,
  '["Þórunn","Guðrún","Sigurður","Ólafur"]',
  '["Jónsdóttir","Guðmundsson","Sigurðsson","Þórsdóttir"]',
  '["Reykjavík","Akureyri","Hafnarfjörður"]');

CREATE TEMP TABLE locale_ranges AS
SELECT *, sum(weight) OVER (ORDER BY ord) - weight AS lo, sum(weight) OVER (ORDER BY ord) AS hi
FROM locales;

-- Hand-picked rows that exercise quoting, scripts, directions and plane-1 characters.
INSERT INTO customers (customer_id, name, email, phone, city, country, credit_limit, vip, created_at, notes) VALUES
 (1, 'Jürgen Weiß', 'juergen.weiss@example.de', '+49 89 1234567', 'München', 'DE', 5000.00, 1, '2019-02-11 09:15:00', 'Stammkunde seit 2019'),
 (2, 'Straße & Söhne GmbH', 'einkauf@strasse-soehne.example', '+49 211 998877', 'Düsseldorf', 'DE', 25000.00, 1, '2019-03-01 14:02:33', NULL),
 (3, 'Grzegorz Brzęczyszczykiewicz', NULL, '+48 42 555 01 02', 'Łódź', 'PL', 1200.00, 0, '2019-04-17 11:45:10', 'Chrząszczyżewoszyce, powiat Łękołody'),
 (4, 'Γιώργος Παπαδόπουλος', 'giorgos@example.gr', NULL, 'Αθήνα', 'GR', 800.00, 0, '2019-05-23 18:30:00', NULL),
 (5, '山田 太郎', 'yamada@example.jp', '+81 3-1234-5678', '東京', 'JP', 3000.00, 0, '2019-06-02 08:00:00', '配達は午前中にお願いします'),
 (6, '王秀英', NULL, '+86 21 6123 4567', '上海', 'CN', 1500.00, 0, '2019-06-15 10:20:30', NULL),
 (7, 'Pizzeria Da Mario 🍕', 'ciao@damario.example', '+39 081 555 1234', 'Napoli', 'IT', 2000.00, 0, '2019-07-04 12:00:00', 'Orders every Friday 🍅🧀'),
 (8, 'François-Xavier Lefèvre', 'fx.lefevre@example.fr', '+33 3 81 00 00 00', 'Besançon', 'FR', 950.50, 0, '2019-08-09 16:40:00', NULL),
 (9, 'Siobhán O''Connor', 'siobhan.oconnor@example.ie', '+353 1 555 0199', 'Dublin', 'IE', 700.00, 0, '2019-09-12 09:09:09', 'Apostrophe in name: O''Connor'),
 (10, 'Þórunn Guðmundsdóttir', NULL, NULL, 'Reykjavík', 'IS', 0.00, 0, '2019-10-01 07:30:00', NULL),
 (11, 'Åsa Ångström', 'asa@example.se', '+46 31 123 45', 'Göteborg', 'SE', 1800.00, 0, '2019-10-20 13:13:13', NULL),
 (12, 'Nguyễn Thị Minh Khai', 'minhkhai@example.vn', '+84 24 3825 0000', 'Hà Nội', 'VN', 600.00, 0, '2019-11-11 11:11:11', NULL),
 (13, 'محمد عبد الله', 'm.abdullah@example.eg', '+20 2 2345 6789', 'القاهرة', 'EG', 1100.00, 0, '2019-12-05 15:00:00', 'Right-to-left name'),
 (14, 'Ærøskøbing Fiskehus ApS', 'salg@fiskehus.example', '+45 62 52 00 00', 'Ærøskøbing', 'DK', 4000.00, 1, '2020-01-08 10:00:00', NULL),
 (15, 'Ольга Смирнова', 'olga@example.ru', NULL, 'Москва', 'RU', 900.00, 0, '2020-02-14 19:45:00', NULL),
 (16, 'Şükrü Öztürk', 'sukru@example.com.tr', '+90 212 555 00 11', 'İstanbul', 'TR', 1300.00, 0, '2020-03-03 03:03:03', NULL),
 (17, 'Dvořák & Růžička s.r.o.', 'info@dvorak-ruzicka.example', '+420 377 000 111', 'Plzeň', 'CZ', 7500.00, 1, '2020-04-01 08:30:00', NULL),
 (18, 'Robert''); DROP TABLE customers;--', 'bobby@example.com', '+1 555 0100', 'Springfield', 'US', 100.00, 0, '2020-05-05 05:05:05', 'Little Bobby Tables'),
 (19, 'Bob "The Builder" Tables; Ltd.', 'bob@example.com', '+1 555 0101', 'Springfield', 'US', 250.00, 0, '2020-05-06 06:06:06', 'Double quotes, semicolon'),
 (20, 'Rechtsschutzversicherungsgesellschaften für Ostwestfalen-Lippe mbH', 'post@rsv-owl.example', '+49 521 000000', 'Bielefeld', 'DE', 50000.00, 1, '2020-06-30 23:59:59', 'Very long name'),
 (21, 'José Muñoz Peña', 'jose.munoz@example.es', '+34 981 00 00 00', 'A Coruña', 'ES', 1000.00, 0, '2020-07-07 07:07:07', NULL),
 (22, 'Kaffeehaus ☕ Zur Bohne', 'hallo@zurbohne.example', '+43 1 512 00 00', 'Wien', 'AT', 3500.00, 0, '2020-08-15 09:00:00', 'Line one' || char(10) || 'Line two' || char(10) || 'Tab:' || char(9) || 'end'),
 (23, '김민준', 'minjun.kim@example.kr', '+82 2 555 0000', '서울', 'KR', 2200.00, 0, '2020-09-09 09:09:09', NULL),
 (24, 'Zoë Brontë-Smith', NULL, NULL, 'Haworth', 'GB', 0.00, 0, '2020-10-10 10:10:10', NULL);

INSERT INTO customers (customer_id, name, email, phone, city, country, credit_limit, vip, created_at, notes)
SELECT 24 + n,
       CASE WHEN family_first THEN last || sep || first ELSE first || sep || last END,
       CASE WHEN h2 % 8 = 0 THEN NULL
            WHEN country IN ('US', 'GB')
              THEN lower(replace(replace(first || '.' || last, '''', ''), ' ', '')) || (24 + n) || '@example.com'
            ELSE 'c' || (24 + n) || '@example.' || lower(country) END,
       CASE WHEN h3 % 5 = 0 THEN NULL
            ELSE dial || ' ' || (100 + h3 % 900) || ' ' || (1000000 + h2 % 9000000) END,
       city, country,
       (h1 % 200) * 50.00,
       h2 % 17 = 0,
       datetime('2019-01-01', '+' || (h1 % 2000) || ' days', '+' || (h3 % 86400) || ' seconds'),
       CASE h3 % 37 WHEN 0 THEN 'Prefers e-mail' WHEN 1 THEN 'Rechnung per Post'
                    WHEN 2 THEN 'Wants invoices in €' WHEN 3 THEN '' END
FROM (
  SELECT g.*, l.country, l.dial, l.sep, l.family_first,
         json_extract(l.firsts, '$[' || (g.h2 / 7 % json_array_length(l.firsts)) || ']') AS first,
         json_extract(l.lasts, '$[' || (g.h3 / 11 % json_array_length(l.lasts)) || ']') AS last,
         json_extract(l.cities, '$[' || (g.h1 / 13 % json_array_length(l.cities)) || ']') AS city
  FROM (SELECT n,
               ((n * 2654435761) % 2147483647) * 48271 % 2147483647 AS h1,
               ((n * 40503 + 12345) % 2147483647) * 69621 % 2147483647 AS h2,
               ((n * 2246822519 + 7) % 2147483647) * 16807 % 2147483647 AS h3
        FROM seq WHERE n <= 1476) AS g
  JOIN locale_ranges l ON g.h1 % 100 >= l.lo AND g.h1 % 100 < l.hi
)
ORDER BY n;

CREATE TEMP TABLE catalog (category_id INTEGER, prefix TEXT, factor REAL, nouns TEXT);
INSERT INTO catalog VALUES
 (1, 'CT', 0.2, '["Espresso Beans","Earl Grey","Sencha","Filter Coffee","Rooibos","Chai Masala","Matcha","French Press"]'),
 (2, 'BK', 0.08, '["Sourdough Loaf","Brezel","Croissant","Stollen","Lebkuchen","Bagel","Pain au Chocolat"]'),
 (3, 'KI', 0.5, '["Chef''s Knife","Cast Iron Pan","Whisk","Cutting Board","Spätzle Press","Wok","Salad Spinner"]'),
 (4, 'ST', 0.1, '["Notebook A5","Fountain Pen","Pencil Set","Sticky Notes","Ink Cartridges","Sketchbook"]'),
 (5, 'GA', 0.4, '["Tomato Seeds","Watering Can","Pruning Shears","Terracotta Pot","Compost Bin","Garden Gnome"]'),
 (6, 'EL', 2.5, '["USB-C Cable","Bluetooth Speaker","Power Bank","Desk Lamp","Wireless Mouse","E-Reader"]'),
 (7, 'TO', 0.6, '["Wooden Train","Puzzle 1000 Teile","Kite","Building Blocks","Plush Bear","Yo-yo"]'),
 (8, 'BO', 0.25, '["Cookbook","Crime Novel","Atlas","Poetry Collection","Travel Guide","Manga Vol. 1"]'),
 (9, 'OU', 1.5, '["Tent","Sleeping Bag","Head Torch","Trekking Poles","Camping Stove","Water Filter"]'),
 (10, 'CL', 0.15, '["Dish Soap","Microfibre Cloth","Glass Cleaner","Scrubbing Brush","Laundry Powder"]');

INSERT INTO products (product_id, sku, name, category_id, price, weight_kg, in_stock, discontinued, released_on, thumbnail)
SELECT n,
       c.prefix || '-' || printf('%05d', 1000 + n * 7),
       json_extract('["Classic","Deluxe","Mini","Bio","Premium","Everyday","Nordic","Vintage","Eco","Pro"]',
                    '$[' || (h2 / 3 % 10) || ']') || ' ' ||
         json_extract(c.nouns, '$[' || (h1 / 7 % json_array_length(c.nouns)) || ']'),
       c.category_id,
       round(max(0.49, cast((h1 % 400 + 5) * c.factor AS INTEGER) + CASE h2 % 3 WHEN 0 THEN 0.49 WHEN 1 THEN 0.99 ELSE 0.95 END), 2),
       CASE WHEN c.category_id = 8 AND h3 % 3 = 0 THEN NULL
            WHEN h3 % 29 = 0 THEN NULL
            ELSE round(0.05 + (h3 % 5000) / 1000.0, 3) END,
       CASE WHEN h2 % 11 = 0 THEN 0 ELSE h3 % 500 END,
       h1 % 13 = 0,
       CASE WHEN h3 % 17 = 0 THEN NULL ELSE date('2015-01-01', '+' || (h1 % 4000) || ' days') END,
       CASE n % 40
         WHEN 1 THEN x'89504E470D0A1A0A0000000D494844520000000400000004080200000026930929000000104944415478DA633861A301470CC47100F1C312C1B4EDA9580000000049454E44AE426082'
         WHEN 2 THEN x'89504E470D0A1A0A0000000D494844520000000400000004080200000026930929000000104944415478DA63D0A83801470CC471003F5216810FBFDE8B0000000049454E44AE426082'
         WHEN 3 THEN x'89504E470D0A1A0A0000000D494844520000000400000004080200000026930929000000104944415478DA63B0591000470CC47100E68312C1C85E8E820000000049454E44AE426082'
       END
FROM (SELECT n,
             ((n * 2654435761 + 3) % 2147483647) * 48271 % 2147483647 AS h1,
             ((n * 40503 + 999) % 2147483647) * 69621 % 2147483647 AS h2,
             ((n * 2246822519 + 5) % 2147483647) * 16807 % 2147483647 AS h3
      FROM seq WHERE n <= 320) AS g
JOIN catalog c ON c.category_id = 1 + g.n % 10
ORDER BY n;

-- Order dates grow with the id and end just before 2026-12-24; recent orders are still open.
INSERT INTO orders (order_id, customer_id, order_date, shipped_at, status, ship_city, comment)
SELECT n, customer_id, order_date,
       CASE WHEN status IN ('shipped', 'delivered')
            THEN datetime(order_date, '+' || (1 + h1 % 4) || ' days', '+' || (28800 + h2 % 36000) || ' seconds') END,
       status,
       CASE WHEN h3 % 10 < 7 THEN NULL
            ELSE json_extract('["Berlin","Wrocław","Köln","Θεσσαλονίκη","大阪","Chicago","Lyon","Brno"]', '$[' || (h3 / 10 % 8) || ']') END,
       CASE h2 % 53
         WHEN 0 THEN 'Bitte an der Hintertür abgeben'
         WHEN 1 THEN 'Gift wrap please 🎁'
         WHEN 2 THEN 'Livraison après 18h'
         WHEN 3 THEN '請在週末送貨'
         WHEN 4 THEN 'Call before delivery; gate code 1234'
       END
FROM (
  SELECT n, h1, h2, h3,
         1 + (h1 % 1500) * (h2 % 1000) / 1000 AS customer_id,
         date('2021-01-01', '+' || (n * 2180 / 6000 + h3 % 3) || ' days') AS order_date,
         CASE WHEN h1 % 23 = 0 THEN 'cancelled'
              WHEN n > 5950 THEN CASE WHEN h2 % 2 = 0 THEN 'pending' ELSE 'paid' END
              WHEN n > 5880 THEN 'shipped'
              ELSE 'delivered' END AS status
  FROM (SELECT n,
               ((n * 2654435761 + 11) % 2147483647) * 48271 % 2147483647 AS h1,
               ((n * 40503 + 77) % 2147483647) * 69621 % 2147483647 AS h2,
               ((n * 2246822519 + 13) % 2147483647) * 16807 % 2147483647 AS h3
        FROM seq) AS g
)
ORDER BY n;

-- One to five lines per order, none for every 97th; prices copied from the product.
INSERT INTO order_items (order_id, line_no, product_id, quantity, unit_price, discount)
SELECT order_id, line_no, p.product_id,
       CASE WHEN h % 19 = 0 THEN 10 + h % 11 ELSE 1 + h % 4 END,
       p.price,
       CASE h / 7 % 10 WHEN 0 THEN 0.05 WHEN 1 THEN 0.10 WHEN 2 THEN 0.25 WHEN 3 THEN 0 END
FROM (
  SELECT o.n AS order_id, l.n AS line_no,
         (((o.n * 8 + l.n) * 2654435761 + 17) % 2147483647) * 48271 % 2147483647 AS h
  FROM seq o
  JOIN (SELECT column1 AS n FROM (VALUES (1), (2), (3), (4), (5))) AS l ON l.n <= 1 + (((o.n * 2246822519 + 19) % 2147483647) * 16807 % 2147483647) % 5
  WHERE o.n % 97 <> 0
) AS g
JOIN products p ON p.product_id = 1 + g.h % 320
ORDER BY order_id, line_no;

-- Keyless log, with a few exact duplicate rows on purpose.
INSERT INTO event_log (logged_at, level, source, message, customer_id)
SELECT datetime('2026-11-01 00:00:00', '+' || (n * 3217 + h % 600) || ' seconds'),
       json_extract('["DEBUG","INFO","INFO","INFO","INFO","WARN","WARN","ERROR"]', '$[' || (h % 8) || ']'),
       json_extract('["auth","billing","shipping","scheduler","api"]', '$[' || (h / 8 % 5) || ']'),
       CASE h / 40 % 9
         WHEN 0 THEN 'Login succeeded'
         WHEN 1 THEN 'Login failed: wrong password'
         WHEN 2 THEN 'Payment declined (code 51)'
         WHEN 3 THEN 'Parcel handed to carrier'
         WHEN 4 THEN 'Nightly export finished in ' || (h % 900) || ' s'
         WHEN 5 THEN 'Rate limit reached — retrying'
         WHEN 6 THEN 'Adresse geändert: Straße unbekannt'
         WHEN 7 THEN NULL
         ELSE 'Cache warmed'
       END,
       CASE WHEN h / 8 % 5 = 3 THEN NULL ELSE 1 + h % 1500 END
FROM (SELECT n, ((n * 2654435761 + 23) % 2147483647) * 48271 % 2147483647 AS h
      FROM seq WHERE n <= 800)
ORDER BY n;
INSERT INTO event_log SELECT * FROM event_log WHERE rowid IN (10, 11, 500);
INSERT INTO event_log VALUES ('2026-12-01 12:00:00', 'INFO', 'api', 'Ping', NULL),
                             ('2026-12-01 12:00:00', 'INFO', 'api', 'Ping', NULL);

-- 250,000 readings: 40 sensors every 10 minutes with a daily temperature cycle.
INSERT INTO sensor_readings (reading_id, sensor_code, taken_at, temperature, humidity, pressure_hpa, ok, remark)
WITH RECURSIVE r(n) AS (SELECT 1 UNION ALL SELECT n + 1 FROM r WHERE n < 250000)
SELECT n, sensor_code, taken_at,
       CASE WHEN h1 % 211 = 0 THEN NULL
            ELSE round(base + 9.0 * (1.0 - abs(minute_of_day - 840) / 720.0) + (h2 % 100 - 50) / 40.0, 1) END,
       CASE WHEN h3 % 157 = 0 THEN NULL ELSE round(30 + (h3 % 6000) / 100.0, 2) END,
       CASE WHEN h2 % 503 = 0 THEN NULL ELSE 985 + h1 % 45 END,
       h1 % 211 <> 0 AND h2 % 97 <> 0,
       CASE h3 % 401
         WHEN 0 THEN 'battery low'
         WHEN 1 THEN 'calibrated'
         WHEN 2 THEN 'Frost ❄'
         WHEN 3 THEN 'Wartung – Tür offen'
       END
FROM (
  SELECT n, h1, h2, h3,
         json_extract('["HAM","MUC","WAW","ATH","TYO"]', '$[' || ((n - 1) % 40 / 8) || ']') || '-' ||
           printf('%02d', (n - 1) % 8 + 1) AS sensor_code,
         datetime('2025-01-01', '+' || ((n - 1) / 40 * 600) || ' seconds') AS taken_at,
         ((n - 1) / 40 * 10) % 1440 AS minute_of_day,
         CASE (n - 1) % 40 / 8 WHEN 0 THEN 2.0 WHEN 1 THEN 0.5 WHEN 2 THEN -1.5 WHEN 3 THEN 10.0 ELSE 6.0 END AS base
  FROM (SELECT n,
               ((n * 2654435761 + 29) % 2147483647) * 48271 % 2147483647 AS h1,
               ((n * 40503 + 31) % 2147483647) * 69621 % 2147483647 AS h2,
               ((n * 2246822519 + 37) % 2147483647) * 16807 % 2147483647 AS h3
        FROM r)
);

DROP TABLE temp.catalog;
DROP TABLE temp.locale_ranges;
DROP TABLE temp.locales;
DROP TABLE temp.seq;
