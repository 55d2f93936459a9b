-- Marvolent demo database: a small shop plus a large sensor log.
-- Declared types are chosen so the SQLite ODBC driver reports DECIMAL, DATE,
-- TIMESTAMP, BIT, VARCHAR(n) and BLOB columns rather than plain text.

CREATE TABLE categories (
  category_id   INTEGER PRIMARY KEY,
  name          VARCHAR(40) NOT NULL UNIQUE,
  description   TEXT
);

CREATE TABLE customers (
  customer_id   INTEGER PRIMARY KEY,
  name          VARCHAR(80) NOT NULL,
  email         VARCHAR(120),
  phone         VARCHAR(30),
  city          VARCHAR(60) NOT NULL,
  country       CHAR(2) NOT NULL,
  credit_limit  DECIMAL(12,2) NOT NULL DEFAULT 0,
  vip           BOOLEAN NOT NULL DEFAULT 0,
  created_at    DATETIME NOT NULL,
  notes         TEXT
);

CREATE TABLE products (
  product_id    INTEGER PRIMARY KEY,
  sku           VARCHAR(16) NOT NULL UNIQUE,
  name          VARCHAR(80) NOT NULL,
  category_id   INTEGER NOT NULL REFERENCES categories(category_id),
  price         DECIMAL(10,2) NOT NULL,
  weight_kg     REAL,
  in_stock      INTEGER NOT NULL DEFAULT 0,
  discontinued  BOOLEAN NOT NULL DEFAULT 0,
  released_on   DATE,
  thumbnail     BLOB
);

CREATE TABLE orders (
  order_id      INTEGER PRIMARY KEY,
  customer_id   INTEGER NOT NULL REFERENCES customers(customer_id),
  order_date    DATE NOT NULL,
  shipped_at    DATETIME,
  status        VARCHAR(12) NOT NULL
                CHECK (status IN ('pending', 'paid', 'shipped', 'delivered', 'cancelled')),
  ship_city     VARCHAR(60),
  comment       TEXT
);
CREATE INDEX orders_customer ON orders(customer_id);
CREATE INDEX orders_date ON orders(order_date);

CREATE TABLE order_items (
  order_id      INTEGER NOT NULL REFERENCES orders(order_id),
  line_no       INTEGER NOT NULL,
  product_id    INTEGER NOT NULL REFERENCES products(product_id),
  quantity      INTEGER NOT NULL CHECK (quantity > 0),
  unit_price    DECIMAL(10,2) NOT NULL,
  discount      DECIMAL(4,2),
  PRIMARY KEY (order_id, line_no)
);
CREATE INDEX order_items_product ON order_items(product_id);

-- Deliberately keyless: rows can only be told apart by their values.
CREATE TABLE event_log (
  logged_at     DATETIME NOT NULL,
  level         VARCHAR(8) NOT NULL,
  source        VARCHAR(30) NOT NULL,
  message       TEXT,
  customer_id   INTEGER
);

CREATE TABLE sensor_readings (
  reading_id    INTEGER PRIMARY KEY,
  sensor_code   VARCHAR(12) NOT NULL,
  taken_at      DATETIME NOT NULL,
  temperature   REAL,
  humidity      DECIMAL(5,2),
  pressure_hpa  INTEGER,
  ok            BOOLEAN NOT NULL,
  remark        VARCHAR(40)
);

CREATE VIEW order_totals AS
SELECT o.order_id,
       o.order_date,
       o.status,
       c.customer_id,
       c.name AS customer,
       c.country,
       count(i.line_no) AS lines,
       coalesce(sum(i.quantity), 0) AS units,
       round(coalesce(sum(i.quantity * i.unit_price * (1 - coalesce(i.discount, 0))), 0), 2) AS total
FROM orders o
JOIN customers c ON c.customer_id = o.customer_id
LEFT JOIN order_items i ON i.order_id = o.order_id
GROUP BY o.order_id;
