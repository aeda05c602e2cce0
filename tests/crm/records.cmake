# tests of the CRM records
